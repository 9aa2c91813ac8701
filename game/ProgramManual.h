// What the program says about itself beyond its option table: its version and the texts
// of its manual page (aerolane --man-page; the build writes it to build/aerolane.6).
#pragma once

#include <engine/app/app.h>

// Sets the version and the manual page's sections on the application.
void describeProgram(engine::Application& app);
