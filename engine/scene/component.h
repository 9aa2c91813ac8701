// Components are declared with the objects they belong to, in engine/scene/object.h: a
// component forwards to its object and an object owns its components, so the two are one
// unit. Including this header is the way to say a file needs a component.
#pragma once

#include <engine/scene/object.h>
