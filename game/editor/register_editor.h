// The component types of game/editor/ (once, at start-up).
#pragma once

void register_editor_types();
