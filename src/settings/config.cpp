/*
 * Gives the launch options as LaunchOptions' own member initialisers set them.
 */
#include "settings/config.hpp"

namespace velmo {

LaunchOptions default_launch_options() { return LaunchOptions{}; }

}  // namespace velmo
