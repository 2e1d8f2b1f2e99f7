#pragma once
// Every component type an object template may name, from every folder of
// the engine and the host, in one list. The game registers it before the
// first panel or scene is made, and velto-pack checks templates against the
// same list, so a type the game knows is never refused at build time and a
// type it does not know never reaches a device. A folder that adds a
// component type adds its registration here.
void RegisterHostComponentTypes();
