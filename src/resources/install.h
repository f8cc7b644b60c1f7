#pragma once
// Hands the program's resource tables to the window layer. Every program
// built on the layer with these resources (the program itself, its tests and
// tools) calls it once at the start, before it creates a window or loads a text.
namespace res {

void InstallProgramResources();

} // namespace res
