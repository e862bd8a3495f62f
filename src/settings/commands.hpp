// The configuration's command bodies, as the command table calls them, and the strict reader
// of their `config` input.
#pragma once

#include "settings/config_arg.hpp"
#include "settings/config_file.hpp"
#include "settings/menu_options.hpp"
#include "settings/validation.hpp"
