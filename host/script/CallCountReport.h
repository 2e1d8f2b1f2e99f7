#pragma once
// The call counts of a run (`velto run --call-counts FILE`), as text, one
// line a row, tab-separated, classes and functions by the names scripts use:
//   class    <Class>  component|class  <instantiations>  <calls>
//   op       <Class.Op>  <calls>
//   callback <Class.Op>  <calls back into Lua>
//   host     <Function>  <calls>
// A class row covers the class: a component's by its instantiations (its
// own type or a registered class derived from it), any other's by the calls
// of its own operations. An op row is written for every operation, called or
// not; a callback row for every operation that takes a Lua function and for
// any other whose functions were called back. Host rows are the functions
// the host calls in the scripts by name. Lines starting with '#' are notes.
#include <string>

namespace VeltoEngine {

// Starts counting what is not counted always (component instantiations).
void StartCallCounting();

std::string CallCountReport();
bool WriteCallCountReport(const std::string& path, std::string* error = nullptr);

}  // namespace VeltoEngine
