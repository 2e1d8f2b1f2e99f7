#pragma once
// The list, page, notice, countdown and guide components as object
// templates name them, with the fields templates set:
//
//   {"type": "GridScroller", "_moveType": "Vertical",
//    "_itemPrefab": {"ref": "Content/Cell"},
//    "_grid": {"ref": "Content", "component": "GridLayoutGroup"}}
//
// Registered once; safe to call from every place that needs the names.
void RegisterListTypes();
