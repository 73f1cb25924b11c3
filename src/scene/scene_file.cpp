#include "scene/scene_file.h"
