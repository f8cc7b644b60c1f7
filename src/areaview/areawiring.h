#pragma once
// Puts the area view into the application core's document templates: the
// core cannot name the view (the view is built on the core), so the program
// calls this once at start-up, before the templates make any window.
void InstallAreaView();
