// Registration of host classes by exact names: statics, methods, properties,
// fields, inheritance, overloads, enumerations and constant tables; host
// objects as userdata (identity, shared ownership, destroyed engine objects);
// errors from bound operations.
#include <memory>
#include <stdexcept>
#include <string>

#include "LuaTestUtil.h"
#include "engine/core/EngineFixture.h"
#include "engine/core/GameObject.h"

namespace {

// A singleton that outlives each test. The fixture resets total and Level only, so a test that
// changes owner or opened has to put them back itself.
class Wallet {
public:
    static Wallet& Instance() {
        static Wallet w;
        return w;
    }
    int Add(int v) { return total += v; }
    std::string Describe() const { return owner + ":" + std::to_string(total); }
    int GetLevel() const { return level_; }
    void SetLevel(int v) {
        // Throws before the assignment, so a refused value leaves the old level in place.
        if (v < 0) throw std::invalid_argument("level must not be negative");
        level_ = v;
    }
    void Fail() { throw std::runtime_error("disk full"); }

    int total = 0;
    std::string owner = "me";
    // Being const makes the bound field read-only for scripts, although it is registered with the
    // same Field call as total.
    const int id = 7;
    static int opened;

private:
    int level_ = 1;
};
int Wallet::opened = 2;

// Name is virtual and bound only on Shape, which lets the tests see that a base binding still
// reaches the override of a derived object.
class Shape {
public:
    virtual ~Shape() = default;
    virtual std::string Name() const { return "shape"; }
    int Sides() const { return sides; }
    static int Count() { return 11; }
    int sides = 0;
};

class Square : public Shape {
public:
    Square() { sides = 4; }
    // Delegates first, so sides is 4 here as well, and then replaces the default side of 2.
    explicit Square(double s) : Square() { side = s; }
    std::string Name() const override { return "square"; }
    double Area() const { return side * side; }
    double side = 2;
};

// Counts live copies, to see that arguments held for a failed call are destroyed.
struct Tracked {
    static int live;
    Tracked() { ++live; }
    // Copies must be counted too, since Take receives its Tracked by value. Without this the
    // destructor of each copy would lower the count with no matching rise.
    Tracked(const Tracked&) { ++live; }
    ~Tracked() { --live; }
};
int Tracked::live = 0;

enum class Color { Red = 0, Green = 1, Blue = 2 };

class Probe : public engine::Component {
public:
    int Hits() { return ++hits; }
    int hits = 0;
};

// A component whose method destroys its own object, then reads itself.
class SelfDestroyer : public engine::Component {
public:
    ~SelfDestroyer() override { freed = true; }
    int DestroyThenRead(engine::World& world) {
        // Reading the members below is valid only if something still owns this component after its
        // object is destroyed. The Lua call has to hold that ownership until the method returns.
        world.DestroyImmediate(gameObject());
        freedDuringCall = freed;
        return count;
    }
    int count = 3;
    // Static, because they are read after the component itself is gone.
    static bool freed, freedDuringCall;
};
bool SelfDestroyer::freed = false;
bool SelfDestroyer::freedDuringCall = false;

struct ClassTest : velto_test::LuaFixture {
    ClassTest() {
        lua::Class<Wallet>(L, "Wallet")
            .Static("Instance", &Wallet::Instance)
            .Method("Add", &Wallet::Add)
            .Method("Describe", &Wallet::Describe)
            .Method("Fail", &Wallet::Fail)
            .Method("Pick", [](Wallet&, int) { return std::string("int"); })
            .Method("Pick", [](Wallet&, const std::string&) { return std::string("string"); })
            .Method("Pick", [](Wallet&, int, int) { return std::string("two"); })
            .Method("Take", [](Wallet&, Tracked, int n) { return n; })
            .Property("Level", &Wallet::GetLevel, &Wallet::SetLevel)
            .Property("Summary", &Wallet::Describe)
            .Field("total", &Wallet::total)
            .Field("owner", &Wallet::owner)
            .Field("id", &Wallet::id)
            .StaticField("opened", &Wallet::opened)
            .Constant("Currency", "coin");
        // A constructor registered without a name is called New in Lua; Square below also gives
        // one the name WithSide.
        lua::Class<Tracked>(L, "Tracked").Constructor<>();
        lua::Class<Shape>(L, "Shape")
            .Method("Name", &Shape::Name)
            .Method("Sides", &Shape::Sides)
            .Field("sides", &Shape::sides)
            .Static("Count", &Shape::Count);
        // Shape has to be registered before this line, because a class whose base is unknown is
        // refused with lua::Error.
        lua::Class<Square, Shape>(L, "Square")
            .Method("Area", &Square::Area)
            .Field("side", &Square::side)
            .Constructor<>()
            .Constructor<double>("WithSide");
        lua::Enum<Color>(L, "Color").Value("Red", Color::Red).Value("Green", Color::Green).Value("Blue", Color::Blue);
        lua::Constants(L, "VeltoEngine.AppConst").Set("Version", "1.0.3").Set("Build", 42);
        // Wallet is shared by all tests in the process, so what an earlier test left in it is
        // cleared here.
        wallet().total = 0;
        wallet().SetLevel(1);
    }
    Wallet& wallet() { return Wallet::Instance(); }
};

TEST_F(ClassTest, StaticsMethodsPropertiesAndFieldsByName) {
    Run(R"(
        local w = Wallet.Instance()
        w:Add(5)
        assert(w:Add(2) == 7)
        assert(w.total == 7 and w.owner == "me" and w.id == 7)
        w.owner = "you"
        w.Level = 3
        assert(w.Level == 3 and w.Summary == "you:7")
        assert(Wallet.Describe(w) == "you:7")     -- methods through the class table
        assert(Wallet.opened == 2)
        Wallet.opened = 5
        assert(Wallet.Currency == "coin")
        assert(w.missing == nil)
    )");
    EXPECT_EQ(wallet().total, 7);
    EXPECT_EQ(wallet().owner, "you");
    EXPECT_EQ(wallet().GetLevel(), 3);
    EXPECT_EQ(Wallet::opened, 5);
    // The fixture does not reset these two, so later tests would otherwise see 5 and "you".
    Wallet::opened = 2;
    wallet().owner = "me";
    ExpectBalanced();
}

TEST_F(ClassTest, WritingWhatCannotBeWrittenIsACleanError) {
    const struct {
        const char* code;
        const char* message;
    } cases[] = {
        {"Wallet.Instance().id = 1", "property 'id' of Wallet is read-only"},
        {"Wallet.Instance().Summary = 'x'", "property 'Summary' of Wallet is read-only"},
        {"Wallet.Instance().nothing = 1", "Wallet has no property or field 'nothing'"},
        {"Wallet.Instance().total = 'lots'", "bad argument #1 to 'Wallet.total' (number expected, got string)"},
    };
    // Each refused write must raise an error that names the class and the member. The last case
    // has the right member but the wrong type, so it is reported as argument 1 of the field.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_NE(RunError(c.code).find(c.message), std::string::npos) << LastLog();
    }
    EXPECT_EQ(wallet().id, 7);
    ExpectBalanced();
}

TEST_F(ClassTest, DerivedClassSeesBaseMembersAndDynamicTypeIsKept) {
    Run(R"(
        local sq = Square.New()
        assert(sq:Name() == "square")        -- virtual, through the base's binding
        assert(sq:Sides() == 4 and sq.sides == 4)
        assert(sq:Area() == 4)
        sq.side = 3
        assert(sq:Area() == 9)
        assert(Square.Count() == 11)         -- a base static through the derived table
        assert(Shape.Name(sq) == "square")
        assert(Square.WithSide(5):Area() == 25)
    )");
    // A Square handed over as a Shape* still shows Square's members.
    Square sq;
    // The cast hides the real type from the compiler, so Area can be found only by looking at the
    // object's dynamic type.
    state.SetGlobal("shape", static_cast<Shape*>(&sq));
    EXPECT_DOUBLE_EQ(Eval<double>("shape:Area()"), 4.0);
    // A plain Shape has no Area.
    Shape plain;
    state.SetGlobal("plain", &plain);
    EXPECT_TRUE(Eval<bool>("plain.Area == nil"));
    // Taking the method from the class table skips the lookup on the object, so the check of self
    // inside the binding has to refuse the plain Shape.
    EXPECT_NE(RunError("Square.Area(plain)").find("Square expected, got Shape"), std::string::npos) << LastLog();
}

TEST_F(ClassTest, OverloadsArePickedByArguments) {
    // The first two calls differ in the type of the argument, the third in the number of
    // arguments. A boolean fits none of the three, and the error lists the types received, with
    // self first.
    EXPECT_EQ(Eval<std::string>("Wallet.Instance():Pick(1)"), "int");
    EXPECT_EQ(Eval<std::string>("Wallet.Instance():Pick('a')"), "string");
    EXPECT_EQ(Eval<std::string>("Wallet.Instance():Pick(1, 2)"), "two");
    const std::string err = RunError("Wallet.Instance():Pick(true)");
    EXPECT_NE(err.find("no overload of 'Wallet.Pick' takes (Wallet, boolean)"), std::string::npos) << err;
}

TEST_F(ClassTest, EnumerationsAndConstantTables) {
    EXPECT_EQ(Eval<int>("Color.Green"), 1);
    // Lua holds the value as the plain number 2, which is converted back to the enumeration on
    // reading.
    EXPECT_EQ(Eval<Color>("Color.Blue"), Color::Blue);
    EXPECT_EQ(Eval<std::string>("VeltoEngine.AppConst.Version"), "1.0.3");
    EXPECT_EQ(Eval<int>("VeltoEngine.AppConst.Build"), 42);
    // Reopening extends the same table.
    lua::Constants(L, "VeltoEngine.AppConst").Set("Extra", true);
    // Build was set in the fixture, so finding it beside Extra shows that the second Constants
    // call did not replace the table.
    EXPECT_TRUE(Eval<bool>("VeltoEngine.AppConst.Extra and VeltoEngine.AppConst.Build == 42"));
}

TEST_F(ClassTest, OneObjectIsOneUserdata) {
    Square sq;
    state.SetGlobal("a", &sq);
    state.SetGlobal("b", static_cast<Shape*>(&sq));
    // rawequal ignores metamethods, so this holds only if both names refer to the same userdata.
    // Scripts depend on that when they use host objects as table keys, as the next lines do.
    EXPECT_TRUE(Eval<bool>("rawequal(a, b)"));
    Run("seen = {}; seen[a] = 1");
    EXPECT_EQ(Eval<int>("seen[b]"), 1);
    EXPECT_EQ(Eval<Square*>("a"), &sq);
    EXPECT_EQ(Eval<Shape*>("a"), static_cast<Shape*>(&sq));
}

TEST_F(ClassTest, SharedOwnershipKeepsObjectsAliveWhileEitherSideHoldsThem) {
    std::shared_ptr<Square> kept;
    // Opening a registered class again adds to it, which is how several tests here give Wallet an
    // extra function of their own.
    lua::Class<Wallet>(L, "Wallet").Static("Keep", [&](std::shared_ptr<Square> s) { kept = std::move(s); });
    Run("local s = Square.WithSide(6); Wallet.Keep(s)");
    // The script's local is out of scope by now, so this collection would destroy the Square if
    // kept did not share its ownership. Its side of 6 gives the area of 36 below.
    state.FullGc();
    ASSERT_TRUE(kept);
    EXPECT_DOUBLE_EQ(kept->Area(), 36.0);

    // Handed to Lua and dropped on the C++ side: Lua's copy keeps it.
    auto owned = std::make_shared<Square>(2.0);
    // Watches the object without owning it, so expired tells exactly when the last owner has let
    // go.
    std::weak_ptr<Square> watch = owned;
    state.SetGlobal("held", owned);
    owned.reset();
    state.FullGc();
    EXPECT_FALSE(watch.expired());
    Run("held = nil");
    // Clearing the global only makes the userdata garbage. Lua's share is released when the
    // collector finalises it, so the check has to follow a full collection.
    state.FullGc();
    EXPECT_TRUE(watch.expired());
}

TEST_F(ClassTest, DestroyedEngineObjectReadsAsNilAndUseIsACleanError) {
    velto_test::EngineFixture f;
    lua::Class<engine::Component>(L, "Component").Property("enabled", &engine::Component::enabled);
    lua::Class<Probe, engine::Component>(L, "Probe").Method("Hits", &Probe::Hits);
    auto* go = f.world.CreateObject("probe");
    auto* probe = go->AddComponent<Probe>();
    // Taken while the component is alive, because after DestroyImmediate the raw pointer may no
    // longer be used to make one.
    engine::Ref<Probe> ref = probe->RefAs<Probe>();
    state.SetGlobal("probe", probe);
    EXPECT_EQ(Eval<int>("probe:Hits()"), 1);
    EXPECT_TRUE(Eval<bool>("probe.enabled"));

    f.world.DestroyImmediate(go);
    const std::string err = RunError("probe:Hits()");
    EXPECT_NE(err.find("Probe object has been destroyed"), std::string::npos) << err;
    EXPECT_NE(RunError("return probe.enabled").find("destroyed"), std::string::npos);
    EXPECT_NE(Eval<std::string>("tostring(probe)").find("(destroyed)"), std::string::npos);
    // Handed over again, it is none; taken by pointer, it is null.
    state.SetGlobal("again", ref);
    EXPECT_TRUE(Eval<bool>("again == nil"));
    lua::Class<Wallet>(L, "Wallet").Static("IsNull", [](Probe* p) { return p == nullptr; });
    // Passing the destroyed object as a pointer argument is no error; the callable gets null and
    // must check for it. Using it as self, as above, is an error.
    EXPECT_TRUE(Eval<bool>("Wallet.IsNull(probe)"));
    ExpectBalanced();
}

// A TypeError the callable throws itself, after its arguments were read,
// names the function, not one of its arguments.
TEST_F(ClassTest, TypeErrorFromTheCallableNamesTheFunction) {
    lua::Class<Wallet>(L, "Wallet").Method("Convert", [](Wallet&, int v) -> int {
        // The argument 3 has been read by now, so the message must lead with Wallet.Convert and
        // not blame argument 1.
        throw lua::TypeError("no rate for " + std::to_string(v));
    });
    Run("ok, err = pcall(function() return Wallet.Instance():Convert(3) end)");
    EXPECT_FALSE(Eval<bool>("ok"));
    const std::string err = Eval<std::string>("err");
    EXPECT_NE(err.find("Wallet.Convert: no rate for 3"), std::string::npos) << err;
    EXPECT_EQ(err.find("bad argument"), std::string::npos) << err;
    ExpectBalanced();
}

TEST_F(ClassTest, CxxExceptionBecomesLuaErrorWithItsText) {
    Run(R"(
        local w = Wallet.Instance()
        ok1, err1 = pcall(w.Fail, w)
        ok2, err2 = pcall(function() w.Level = -1 end)
        ok3, err3 = pcall(w.Add, w, "five")
        ok4, err4 = pcall(w.Add, 5)
        ok5, err5 = pcall(function() w:Fail() end)
    )");
    EXPECT_FALSE(Eval<bool>("ok1 or ok2 or ok3 or ok4 or ok5"));
    EXPECT_NE(Eval<std::string>("err1").find("Wallet.Fail: disk full"), std::string::npos);
    EXPECT_NE(Eval<std::string>("err2").find("level must not be negative"), std::string::npos);
    // Argument numbers leave out self: "five" is the second value passed to w.Add but is reported
    // as #1. In the next check the number 5 stands where self belongs, which has its own message.
    EXPECT_NE(Eval<std::string>("err3").find("bad argument #1 to 'Wallet.Add' (number expected, got string)"),
              std::string::npos);
    EXPECT_NE(Eval<std::string>("err4").find("calling 'Wallet.Add' on bad self"), std::string::npos);
    // The Lua position of the failing call leads the message.
    EXPECT_EQ(Eval<std::string>("err5").rfind("test:7: Wallet.Fail: disk full", 0), 0u) << Eval<std::string>("err5");
    // The write of -1 failed inside SetLevel before anything was stored, so the level is still the
    // fixture's 1.
    EXPECT_EQ(wallet().GetLevel(), 1);
    ExpectBalanced();
}

TEST_F(ClassTest, ArgumentsReadBeforeAFailureAreReleased) {
    Run("t = Tracked.New()");
    // Includes the object that t holds in Lua, so only copies made for the calls can change the
    // count.
    const int before = Tracked::live;
    // The Tracked argument is copied before the string fails to read as a number. Twenty rounds
    // would leave twenty live copies if the failure path did not destroy them.
    for (int i = 0; i < 20; ++i) RunError("Wallet.Instance():Take(t, 'not a number')");
    EXPECT_EQ(Tracked::live, before);
    EXPECT_EQ(Eval<int>("Wallet.Instance():Take(t, 4)"), 4);
    EXPECT_EQ(Tracked::live, before);

    // A shared object held for a failing call is let go as well.
    auto sq = std::make_shared<Square>();
    lua::Class<Wallet>(L, "Wallet").Static("Hold", [](std::shared_ptr<Square>, int n) { return n; });
    state.SetGlobal("sq", sq);
    // Read after SetGlobal, so Lua's own share is already in the count and any rise must come from
    // the failed calls.
    const long uses = sq.use_count();
    for (int i = 0; i < 20; ++i) RunError("Wallet.Hold(sq, {})");
    EXPECT_EQ(sq.use_count(), uses);
}

TEST_F(ClassTest, AFunctionThatGainsAnOverloadLaterPicksByArguments) {
    lua::Class<Wallet>(L, "Wallet").Static("Twice", [](int v) { return v * 2; });
    Run("early = Wallet.Twice");  // taken while it has one overload
    EXPECT_EQ(Eval<int>("early(4)"), 8);
    lua::Class<Wallet>(L, "Wallet").Static("Twice", [](const std::string& s) { return s + s; });
    // The function value saved earlier must behave like the one looked up now: adding an overload
    // extends the existing function, so 5 gives 10 and 'ab' gives "abab" through both names.
    for (const char* f : {"early", "Wallet.Twice"}) {
        SCOPED_TRACE(f);
        EXPECT_EQ(Eval<int>(std::string(f) + "(5)"), 10);
        EXPECT_EQ(Eval<std::string>(std::string(f) + "('ab')"), "abab");
        EXPECT_NE(RunError(std::string(f) + "(true)").find("no overload of 'Wallet.Twice' takes (boolean)"),
                  std::string::npos)
            << LastLog();
    }
    ExpectBalanced();
}

TEST_F(ClassTest, ErrorsNameTheArgumentOnlyWhileArgumentsAreRead) {
    lua::Class<Wallet>(L, "Wallet")
        .Static("Convert", [](lua::StackArgs args) { return lua::Stack<int>::Get(args.L, args.first); })
        .Static("Pair", [](double, const std::string&) { return 0; })
        .Static("Raise", [](lua_State* L) {
            lua_pushliteral(L, "raised by Lua");
            // Raises the string just pushed and does not return, so nothing may follow it here.
            lua_error(L);  // Lua's own unwinding goes through the binding untouched
        });
    // Arguments are read from left to right, so Pair without any reports the first one. The last
    // case uses a dot, which makes the Square stand in for self and brings the hint about the
    // colon.
    const struct {
        const char* code;
        const char* message;
    } cases[] = {
        // A type error of the callable's own making is its error, not an argument's.
        {"Wallet.Convert('x')", "Wallet.Convert: number expected, got string"},
        {"Wallet.Pair(1, {})", "bad argument #2 to 'Wallet.Pair' (string expected, got table)"},
        {"Wallet.Pair()", "bad argument #1 to 'Wallet.Pair' (number expected, got no value)"},
        {"Wallet.Raise()", "raised by Lua"},
        {"Wallet.Instance().Add(Square.New(), 1)", "Wallet expected, got Square; call methods with ':')"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_NE(RunError(c.code).find(c.message), std::string::npos) << LastLog();
    }
    // pcall returns false and then the message. Full equality shows that the binding added neither
    // its name nor a position.
    EXPECT_TRUE(Eval<bool>("select(2, pcall(Wallet.Raise)) == 'raised by Lua'"));
    ExpectBalanced();
}

TEST_F(ClassTest, AnObjectDestroyedByItsOwnMethodLivesUntilTheCallReturns) {
    velto_test::EngineFixture f;
    lua::Class<engine::Component>(L, "Component");
    lua::Class<engine::World>(L, "World");
    lua::Class<SelfDestroyer, engine::Component>(L, "SelfDestroyer")
        .Method("DestroyThenRead", &SelfDestroyer::DestroyThenRead);
    // These flags are static and would keep the values of an earlier run of this test.
    SelfDestroyer::freed = SelfDestroyer::freedDuringCall = false;
    state.SetGlobal("doomed", f.world.CreateObject("doomed")->AddComponent<SelfDestroyer>());
    state.SetGlobal("world", &f.world);
    // The method reads count after destroying its own object and still gets 3. The flags then show
    // the order: not freed while the method ran, freed by the time the call was over.
    EXPECT_EQ(Eval<int>("doomed:DestroyThenRead(world)"), 3);
    EXPECT_FALSE(SelfDestroyer::freedDuringCall);
    EXPECT_TRUE(SelfDestroyer::freed);
    EXPECT_NE(RunError("doomed:DestroyThenRead(world)").find("SelfDestroyer object has been destroyed"),
              std::string::npos)
        << LastLog();
    ExpectBalanced();
}

TEST_F(ClassTest, UnregisteredClassIsReportedNotCrashed) {
    // A type local to this test, so no fixture or other test can have registered it.
    struct Unknown {};
    Unknown u;
    EXPECT_THROW(state.SetGlobal("u", &u), lua::Error);
    ExpectBalanced();
    // Through a call, the conversion failure is logged and the call skipped.
    Run("function Receive(x) received = true end");
    EXPECT_FALSE(state.Call("Receive", &u));
    EXPECT_NE(LastLog().find("not registered"), std::string::npos);
    // The global was never set, so the optional is empty. Had Receive run, it would hold true.
    EXPECT_FALSE(state.GetGlobal<bool>("received"));
    ExpectBalanced();
    // A derived class needs its base first.
    struct Lone : Shape {};
    // Lone itself is not registered. That its own base Shape is registered does not help, because
    // the direct base must be known.
    struct Orphan : Lone {};
    // The extra parentheses keep the comma between the template arguments from splitting the
    // macro's argument.
    EXPECT_THROW((lua::Class<Orphan, Lone>(L, "Orphan")), lua::Error);
}

}  // namespace
