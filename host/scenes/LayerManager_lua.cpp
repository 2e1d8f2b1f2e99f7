/*
 * Publishes the layer numbers and masks to Lua as static fields of a class named LayerManager.
 * Each entry pairs a Lua name with the address of the C++ constant, so the values are written down
 * in one place only, the header. The combined masks are exported ready made, which spares scripts
 * from building them bit by bit.
 */
#include "host/scenes/LayerManager.h"
#include "host/script/LuaGlue.h"
#include "host/script/LuaRegistry.h"

// The list is kept by hand: a constant added to the header reaches scripts only once it has an
// entry here, under the same spelling as in C++.
void RegisterLayerManagerLua(lua_State* L) {
    using LM = LayerManager;
    // Static constexpr members are implicitly inline since C++17, so their addresses can be taken
    // without a separate definition.
    lua::Class<LM>(L, "LayerManager")
        .StaticField("Default", &LM::Default)
        .StaticField("Water", &LM::Water)
        .StaticField("UI", &LM::UI)
        .StaticField("BattleCannon", &LM::BattleCannon)
        .StaticField("BattleShip", &LM::BattleShip)
        .StaticField("AttackOpt", &LM::AttackOpt)
        .StaticField("PlaneStand", &LM::PlaneStand)
        .StaticField("ShadowReceiver", &LM::ShadowReceiver)
        .StaticField("FactoryPlaneShow", &LM::FactoryPlaneShow)
        .StaticField("BattlePlane", &LM::BattlePlane)
        .StaticField("Environment", &LM::Environment)
        .StaticField("Bullet", &LM::Bullet)
        .StaticField("WorldMapUnit", &LM::WorldMapUnit)
        .StaticField("Selected", &LM::Selected)
        .StaticField("UIOut", &LM::UIOut)
        .StaticField("UIScene", &LM::UIScene)
        .StaticField("SkillShip", &LM::SkillShip)
        .StaticField("WaterMask", &LM::WaterMask)
        .StaticField("UIMask", &LM::UIMask)
        .StaticField("BattleCannonMask", &LM::BattleCannonMask)
        .StaticField("BattleShipMask", &LM::BattleShipMask)
        .StaticField("AttackOptMask", &LM::AttackOptMask)
        .StaticField("PlaneStandMask", &LM::PlaneStandMask)
        .StaticField("ShadowReceiverMask", &LM::ShadowReceiverMask)
        .StaticField("FactoryPlaneShowMask", &LM::FactoryPlaneShowMask)
        .StaticField("BattlePlaneMask", &LM::BattlePlaneMask)
        .StaticField("EnvironmentMask", &LM::EnvironmentMask)
        .StaticField("BulletMask", &LM::BulletMask)
        .StaticField("WorldMapUnitMask", &LM::WorldMapUnitMask)
        .StaticField("SelectedMask", &LM::SelectedMask)
        .StaticField("UIOutMask", &LM::UIOutMask)
        .StaticField("UISceneMask", &LM::UISceneMask)
        .StaticField("SkillShipMask", &LM::SkillShipMask)
        .StaticField("AllAttackTargetMask", &LM::AllAttackTargetMask)
        .StaticField("ShipAllMask", &LM::ShipAllMask);
}
