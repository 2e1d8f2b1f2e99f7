#include "host/ui/ListTypes.h"

#include <string>
#include <type_traits>

#include "engine/bundle/ComponentRegistry.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectTransform.h"
#include "host/ui/GridScroller.h"

namespace {

using Json = nlohmann::json;
using engine::ComponentRegistry;

// An enumeration written by its names, in value order from 0.
template <class T, class E, size_t N>
void EnumField(ComponentRegistry::Builder<T>& b, const char* name, E T::*member, const char* const (&names)[N]) {
    b.Field(
        name, [member, &names](const T& c) { return Json(names[static_cast<size_t>(c.*member)]); },
        [member, &names](T& c, const Json& j) {
            if (!j.is_string()) return false;
            for (size_t k = 0; k < N; ++k)
                if (j.get<std::string>() == names[k]) {
                    c.*member = static_cast<E>(k);
                    return true;
                }
            return false;
        });
}

const char* const kMovements[] = {"Horizontal", "Vertical"};

}  // namespace

void RegisterListTypes() {
    static const bool once = [] {
        auto& r = ComponentRegistry::Shared();
        auto grid = r.Register<GridScroller>("GridScroller");
        grid.Reference("_itemPrefab", &GridScroller::_itemPrefab).Reference("_grid", &GridScroller::_grid);
        EnumField(grid, "_moveType", &GridScroller::_moveType, kMovements);
        return true;
    }();
    (void)once;
}
