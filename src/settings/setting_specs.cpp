/*
 * Builds a fixed table of setting rows once and answers lookups and conversions from it. Small
 * helpers turn lists of texts into choices, each pairing a text with a number, and two row
 * builders fill in the rest: one for settings the core handles, one for the title's own block.
 * Callers find a row by key, turn typed text into one of that row's choice texts, or export rows
 * as definitions and then as JSON. The choice text is what goes out to users; the number stays in
 * the row and also serves to recognise typed numbers.
 */
#include "settings/setting_specs.hpp"

#include <charconv>
#include <cmath>
#include <initializer_list>
#include <utility>

#include "main/text.hpp"

namespace velmo {
namespace {

using Choices = std::vector<SettingChoice>;

// A decimal number and nothing else; "+0.25" is 0.25.
std::optional<double> parse_number(std::string_view text) {
  // std::from_chars accepts a leading minus but not a plus, so without this step a typed "+0.25"
  // would be refused.
  if (text.starts_with('+')) text.remove_prefix(1);
  // A lone "+" is empty by now and counts as no number.
  if (text.empty()) return std::nullopt;
  double v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // Both tests are needed: the error code catches text with no number or one out of range for a
  // double, and the end pointer catches trailing characters. "60fps" parses as 60 but stops at the
  // "f", so it is refused. Leading spaces are refused too, while exponent forms pass: "6e1" is 60.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return v;
}

// The numeric meaning of a decimal choice text: "+0.25" is 0.25, "50%" is 0.5.
double number_of(std::string_view text) {
  // The percent sign has to go before parsing, because parse_number refuses trailing characters.
  // "125%" becomes "125", then 125, then 1.25.
  bool percent = text.ends_with('%');
  if (percent) text.remove_suffix(1);
  // Text that is not a number becomes 0 without any error, so a mistyped text in the table would
  // show up only as a choice with the value 0.
  double v = parse_number(text).value_or(0);
  return percent ? v / 100.0 : v;
}

// Keeps each text exactly as written and derives its value from it, so "+0.25" is still shown with
// its plus sign while its value is 0.25. A choice holds only a view of its text, so the characters
// must outlive the table; the callers pass string literals, which do.
Choices numbers(std::initializer_list<std::string_view> texts) {
  Choices out;
  for (auto t : texts) out.push_back({t, number_of(t)});
  return out;
}

// Word choices numbered from `first` upwards in their order.
Choices words(std::initializer_list<std::string_view> texts, double first = 0) {
  Choices out;
  // The post-increment gives the first text the value `first` itself. The position in the list
  // therefore is the value, and inserting or reordering words changes the numbers of the ones that
  // follow.
  for (auto t : texts) out.push_back({t, first++});
  return out;
}

// Gives off the value 0 and on the value 1. title() recognises a switch by exactly these two texts
// in this order, so changing either of them also changes the kind of every title row built from
// this list.
Choices on_off() { return words({"off", "on"}); }
// Values run from 0 for low to 3 for ultra. Because typed numbers are matched by value, "3" is
// accepted on these rows and becomes "ultra".
Choices quality() { return words({"low", "medium", "high", "ultra"}); }
// Has the same values as quality(), but the texts are digits, so a word such as "low" is not
// accepted on rows that use it.
Choices zero_to_three() { return numbers({"0", "1", "2", "3"}); }
// Shared by the grass and object distance rows and by several of the texture distance rows, so an
// edit here changes the choices of all of them.
Choices distance_scale() { return numbers({"0.25", "0.5", "0.75", "1", "1.5", "2", "4"}); }
Choices neural_weight() { return numbers({"0", "0.25", "0.5", "0.75", "1"}); }

// Offers the whole numbers 0 to 30 as texts, 31 choices with the value equal to the text.
Choices gamma_steps() {
  // The choices keep views into these strings, so the strings must live as long as the table does.
  // A local vector would leave every gamma text dangling once the function returned; the static
  // one is built on the first call and never changed afterwards.
  static const std::vector<std::string> texts = [] {
    std::vector<std::string> t;
    for (int i = 0; i <= 30; ++i) t.push_back(std::to_string(i));
    return t;
  }();
  Choices out;
  for (const auto& t : texts) out.push_back({t, number_of(t)});
  return out;
}

// Lists the sizes by falling pixel count, which is why 5120x1440 stands below 3840x2160 although
// it is wider.
Choices resolutions() {
  Choices out;
  for (auto [text, w, h] : std::initializer_list<std::tuple<std::string_view, int, int>>{
           {"3840x2160", 3840, 2160},
           {"5120x1440", 5120, 1440},
           {"3440x1440", 3440, 1440},
           {"2560x1440", 2560, 1440},
           {"1920x1080", 1920, 1080},
           {"1664x936", 1664, 936},
           {"1280x720", 1280, 720}}) {
    // Packs both sides into one number, the width times 65536 plus the height. 1920x1080 gives
    // 125829120 + 1080 = 125830200. The height must stay below 65536 or it would run into the
    // width; a double holds whole numbers of this size exactly, so both can be recovered.
    out.push_back({text, static_cast<double>(w) * 65536.0 + h});
  }
  return out;
}

// A setting the core handles itself, with its variable.
SettingSpec core(std::string_view key, std::string_view label, std::string_view variable,
                 SettingKind kind, Choices choices, std::uint8_t restart,
                 std::string_view description, std::string_view reason = {}) {
  SettingSpec s;
  s.restart = restart;
  s.reason = reason;
  s.kind = kind;
  // Rows start with offset 0; the resolution and frame-rate rows overwrite it after this function
  // returns.
  s.offset = 0;
  s.key = key;
  s.label = label;
  s.description = description;
  // The list is taken by value and moved on, so the caller's temporary ends up in the row without
  // a second copy.
  s.choices = std::move(choices);
  s.variable = variable;
  return s;
}

// A plain setting of the title's own settings block.
SettingSpec title(std::string_view key, std::string_view label, Choices choices,
                  std::uint8_t restart, bool advanced, std::string_view description) {
  SettingSpec s;
  s.restart = restart;
  // This has to run before the choices are moved into the row below, since the moved-from list can
  // no longer be relied on. The size test comes first and guards the two element reads.
  bool is_switch = choices.size() == 2 && choices[0].text == "off" && choices[1].text == "on";
  // Title rows all carry tag 0, and the second number tells switches apart. A row built with
  // on_off() gets 0; one built with quality() has four choices and gets kStorageUnknown. The
  // variable, reason and offset are not set here and keep the defaults of SettingSpec.
  s.kind = {0, is_switch ? std::uint8_t{0} : kStorageUnknown};
  s.key = key;
  s.label = label;
  s.description = description;
  s.choices = std::move(choices);
  s.advanced = advanced;
  return s;
}

// Adds rows in the order in which setting_definitions() later hands them out, so moving a row
// moves it in the exported list. Keys should stay unique, because find_setting() stops at the
// first match.
std::vector<SettingSpec> build_table() {
  // Names for the bare bool that title() takes, so that a row shows which group it belongs to.
  // Rows made by core() do not set that flag and keep its default.
  constexpr bool basic = false, adv = true;
  std::vector<SettingSpec> t;
  // Only saves reallocations while the table fills. It is not a limit, so adding rows does not
  // require changing it.
  t.reserve(114);

  // Settings the core handles, each with its TAVERIN_ variable.
  t.push_back(core("language", "Language", "TAVERIN_LANGUAGE", {21, 0},
                   words({"en", "de", "fr", "pl", "tr", "zh-CN", "zh-TW", "es", "pt-BR", "ru", "it"}),
                   0,
                   "The language of the game's text and menus. Left at default, the game follows "
                   "the launcher's language."));
  {
    // Kept in a local because core() has no parameters for the offsets. Among the core rows, the
    // ones with restart 2 also pass a reason text, as here, and the others leave it empty.
    auto r = core("resolution", "Resolution", "TAVERIN_RESOLUTION", {22, 0}, resolutions(), 2,
                  "The size of the game's picture in pixels. Larger sizes look sharper but cost "
                  "frame rate and video memory; with an upscaler on, the game renders smaller and "
                  "scales up to this size.",
                  "the title makes its window and back buffers at this size once, at start");
    // This row needs two offsets, four apart, because its choice value holds two numbers, the
    // width and the height.
    r.offset = 1620;
    r.second_offset = 1624;
    t.push_back(std::move(r));
  }
  {
    // Carries tag 0 like the title's own rows, although it also has a variable, so
    // default_detail() gives it no text. The value of "unlimited" is 1000, which means that a
    // typed "1000" is turned into "unlimited".
    auto r = core("frame_rate", "Frame-rate cap", "TAVERIN_FRAME_RATE", {0, kStorageUnknown},
                  Choices{{"30", 30}, {"40", 40}, {"60", 60}, {"unlimited", 1000}}, 0,
                  "The highest frame rate the game runs at. A lower cap gives steadier pacing "
                  "and a cooler, quieter PC; unlimited lets a fast card go as high as it can.");
    r.offset = 1632;
    t.push_back(std::move(r));
  }
  // The values follow the order of the words: off 0, dlss 1, fsr 2, dittosr 3. A new upscaler
  // belongs at the end of the list, or the existing ones get new numbers.
  t.push_back(core("upscaler", "Upscaler", "TAVERIN_UPSCALER", {3, 0},
                   words({"off", "dlss", "fsr", "dittosr"}), 1,
                   "Renders the game below the output resolution and rebuilds a sharp picture "
                   "from it, for a much higher frame rate. DLSS needs an NVIDIA RTX card; FSR and "
                   "DittoSR run on any card."));
  // Here the value is the render scale itself, not a position. The thirds are computed so that
  // they keep full precision: a typed "0.6667" is about 0.00003 away from 2/3 and selects
  // "quality", while "0.667" is about 0.0003 away and matches nothing.
  t.push_back(core("upscaler_mode", "Upscaler mode", "TAVERIN_UPSCALER_SCALE", {1, 0},
                   Choices{{"native", 1.0},
                           {"ultra quality", 0.77},
                           {"quality", 2.0 / 3.0},
                           {"balanced", 0.58},
                           {"performance", 0.5},
                           {"ultra performance", 1.0 / 3.0}},
                   1,
                   "How far below the output resolution the upscaler renders. Quality looks "
                   "closest to native; performance and ultra performance give the most frames "
                   "at the cost of fine detail."));
  // The zero step is spelled "off", so a typed "0" comes back as "off" and not as "0".
  t.push_back(core("upscaler_sharpening", "Upscaler sharpening", "TAVERIN_SHARPENING", {4, 0},
                   Choices{{"off", 0}, {"0.1", 0.1}, {"0.2", 0.2}, {"0.3", 0.3}, {"0.4", 0.4},
                           {"0.5", 0.5}, {"0.6", 0.6}, {"0.7", 0.7}, {"0.8", 0.8}, {"0.9", 0.9},
                           {"1", 1}},
                   0,
                   "Sharpens the upscaled picture. A little brings back crisp edges; too much "
                   "adds halos and shimmer. It costs almost nothing."));
  // Like the other switches among the core rows, this one has a tag of its own, and
  // default_detail() reports "off" for it through its fallback.
  t.push_back(core("dlss_rr", "DLSS Ray Reconstruction", "TAVERIN_DLSS_RR", {9, 0}, on_off(), 0,
                   "Lets DLSS clean up the noise of ray-traced lighting and reflections instead "
                   "of the game's own denoiser. Needs an NVIDIA RTX card with DLSS on and costs a "
                   "few frames on older cards."));
  t.push_back(core("frame_warp", "Frame Warp (Reflex 2)", "TAVERIN_FRAME_WARP", {8, 0}, on_off(),
                   0,
                   "Shifts each finished frame to the latest mouse movement just before it is "
                   "shown, so aiming feels more direct. Needs a supported NVIDIA card and can "
                   "leave small smears at the screen's edges."));
  t.push_back(core("neural_rendering", "Neural rendering (DLSS 5)", "TAVERIN_DLSS_NR", {5, 0},
                   on_off(), 0,
                   "Lets a neural network refine lighting, surfaces and skin in the finished "
                   "picture. It needs a recent NVIDIA card and costs noticeable frame rate and "
                   "video memory."));
  // The four strength rows share tag 6 and differ only in the second number, 0 to 3. That number
  // must stay distinct in each row, and default_detail() reads it to give this row "1" and the
  // other three "0.5".
  t.push_back(core("neural_intensity", "Neural rendering: overall", "TAVERIN_DLSS_NR_INTENSITY",
                   {6, 0}, neural_weight(), 0,
                   "How strongly neural rendering changes the picture as a whole; 0 leaves the "
                   "game's own look. The cost is the same at every strength."));
  t.push_back(core("neural_tone", "Neural rendering: light and colour", "TAVERIN_DLSS_NR_TONE",
                   {6, 1}, neural_weight(), 0,
                   "How much neural rendering reworks light and colour. Higher values give "
                   "richer lighting but stray further from the game's own grading."));
  t.push_back(core("neural_structure", "Neural rendering: surfaces",
                   "TAVERIN_DLSS_NR_STRUCTURE", {6, 2}, neural_weight(), 0,
                   "How much neural rendering adds detail to surfaces such as stone, wood and "
                   "cloth. Higher values look more detailed but can invent texture that is not "
                   "there."));
  t.push_back(core("neural_skin", "Neural rendering: skin", "TAVERIN_DLSS_NR_SKIN", {6, 3},
                   neural_weight(), 0,
                   "How much neural rendering refines faces and skin. Higher values look more "
                   "lifelike up close; lower values keep the characters as the game draws them."));
  // The values are 0, 1 and 2, one below the number shown in each text.
  t.push_back(core("neural_style", "Neural rendering: style", "TAVERIN_DLSS_NR_STYLE", {7, 0},
                   words({"style 1", "style 2", "style 3"}), 0,
                   "Chooses one of the looks that neural rendering can give the picture. It only "
                   "changes the look, not the cost."));
  t.push_back(core("hud_placement", "HUD placement", "TAVERIN_HUD_PLACEMENT", {11, 0},
                   words({"centered", "screen edges"}), 0,
                   "Keeps the map, health and other on-screen displays in a centred area or "
                   "moves them out to the edges of a wide screen. It has no cost."));
  // The texts are percentages but the values are factors, from 0.5 to 1.5. A typed "125%" matches
  // by text and "1.25" matches by value, but a plain "125" fits neither and is refused.
  t.push_back(core("hud_scale", "HUD scale", "TAVERIN_HUD_SCALE", {12, 0},
                   numbers({"50%", "75%", "100%", "125%", "150%"}), 0,
                   "The size of the on-screen displays and their text. Larger is easier to read "
                   "from the sofa; smaller leaves more of the picture free. It has no cost."));
  // The signs and the trailing zeros belong to the texts. A typed "1" has the value of "+1.0" and
  // is returned in that spelling, and "0" likewise becomes "0.0".
  t.push_back(core("exposure", "Exposure (EV)", "TAVERIN_EXPOSURE", {10, 0},
                   numbers({"-2.0", "-1.5", "-1.0", "-0.75", "-0.5", "-0.25", "0.0", "+0.25",
                            "+0.5", "+0.75", "+1.0", "+1.5", "+2.0"}),
                   0,
                   "Makes the whole picture brighter or darker, in photographic stops. Use it "
                   "when the game looks too dark or washed out on your screen; it has no cost."));
  t.push_back(core("no_vignette", "No vignette", "TAVERIN_NO_VIGNETTE", {19, 0}, on_off(), 2,
                   "Removes the darkening at the corners of the screen for a clearer, evenly lit "
                   "picture. It has no cost.",
                   "the game's code is changed once, before it runs"));
  // The value is one less than the multiplier in the text: off is 0, "2x" is 1 and "6x" is 5.
  t.push_back(core("frame_generation", "Frame generation", "TAVERIN_FRAME_GENERATION", {13, 0},
                   words({"off", "2x", "3x", "4x", "5x", "6x"}), 0,
                   "Adds generated frames between the rendered ones, for up to six times the "
                   "frames shown. Motion looks smoother, but the controls respond no faster and "
                   "fast movement can show small artefacts."));
  // Numbering starts at 1 here, so dlss is 1 and xefg is 5. No choice has the value 0, and a typed
  // "0" is refused.
  t.push_back(core("frame_generator", "Frame generator", "TAVERIN_FRAME_GENERATOR", {14, 0},
                   words({"dlss", "fsr", "mvfg", "ditto", "xefg"}, 1), 0,
                   "Which technique makes the generated frames. DLSS needs an NVIDIA RTX 40 or "
                   "newer card; the others run on more cards with somewhat more artefacts."));
  // Off, on and boost are 0, 1 and 2. With three choices it is not a plain switch, and its default
  // is reported as "on".
  t.push_back(core("reflex", "NVIDIA Reflex", "TAVERIN_REFLEX", {2, 0},
                   words({"off", "on", "boost"}), 0,
                   "Cuts the delay between your input and the picture on NVIDIA cards. Boost "
                   "lowers it a little more at the cost of extra power draw."));
  // The value equals the number of levels dropped, so "full" is 0 and a typed "2" selects "2
  // levels down".
  t.push_back(core("texture_detail", "Texture detail", "TAVERIN_TEXTURE_DETAIL", {15, 0},
                   words({"full", "1 level down", "2 levels down"}), 0,
                   "Loads textures at full size or one or two steps smaller. Smaller textures "
                   "look softer up close but need far less video memory, which helps cards with "
                   "8 GB or less."));
  // The only choice is the preset itself. Its default is described as "off", yet "off" is no
  // choice here and is refused; the way back is the word "default", which is accepted for every
  // row.
  t.push_back(core("picture_preset", "Picture preset", "TAVERIN_PICTURE_PRESET", {17, 0},
                   Choices{{"ps5-pro", 1}}, 2,
                   "Applies the picture settings of the PS5 Pro version of the game in one go. "
                   "It looks better than the Xbox defaults and needs a stronger card.",
                   "the game reads some of these settings only while it starts"));
  // The description tells the user what the setting does, while the reason passed as the last
  // argument says why a change has to wait for a new start.
  t.push_back(core("nvapi_cvv", "NVAPI CPU-Visible VRAM (CVV)", "TAVERIN_CVV", {16, 0}, on_off(),
                   2,
                   "Places the game's upload buffers in video memory that the processor can "
                   "write directly, on NVIDIA cards. It can smooth out stutter but takes some "
                   "video memory away from textures.",
                   "host GPU upload buffers are chosen once at device startup"));
  t.push_back(core("first_person", "First-person view", "TAVERIN_FIRST_PERSON", {18, 0},
                   on_off(), 0,
                   "Lets you play through your character's eyes instead of over the shoulder. "
                   "It has no cost, though some scenes were not made for it."));
  t.push_back(core("trainer", "Trainer menu (F4)", "TAVERIN_MENU", {20, 0}, on_off(), 0,
                   "Makes the trainer menu available in the game with F4, for cheats such as "
                   "money or invincibility. Using it can spoil the challenge and the game's "
                   "achievements."));

  // The title's own settings: shown on the Settings page.
  t.push_back(title("scaling_mode", "Render scale (title's)",
                    Choices{{"1/1", 0}, {"1/2", 1}, {"2/3", 2}, {"3/4", 3}, {"4/5", 4},
                            {"5/6", 5}, {"7/8", 6}, {"9/10", 7}, {"11/12", 8}, {"14/15", 9},
                            {"29/30", 10}},
                    1, basic,
                    "The share of the output resolution the game renders at with its own "
                    "scaler. Lower shares give more frames and a softer picture; leave it at 1/1 "
                    "when an upscaler is on."));
  // Title rows pass 0 or 1 for restart and have no reason text.
  t.push_back(title("taa", "Temporal anti-aliasing", numbers({"0", "1", "2"}), 1, basic,
                    "Smooths jagged edges by blending each frame with the ones before it. Higher "
                    "levels are smoother but slightly blurrier and cost a little frame rate."));
  // Two choices, off and on, make title() treat this as a switch, so its kind is {0, 0}.
  t.push_back(title("motion_blur", "Motion blur", on_off(), 1, basic,
                    "Blurs fast movement the way a film camera does. Some find it cinematic, "
                    "others distracting; it costs little."));
  // The value is the number in the text, so 16 here means 16 and not the fourth position. The
  // default named in the description is plain text; nothing in the table stores it, so the two
  // must be kept in step by hand.
  t.push_back(title("motion_blur_limit", "Motion blur limit",
                    numbers({"4", "8", "12", "16", "24", "32"}), 0, basic,
                    "The longest streak, in pixels, that motion blur may draw. Higher values give "
                    "stronger blur in fast turns at a small cost. The game's default is 16."));
  t.push_back(title("motion_blur_scale", "Motion blur strength",
                    numbers({"0.25", "0.5", "0.75", "1", "1.5", "2"}), 0, basic,
                    "How strong motion blur is compared with the game's normal amount. It has "
                    "almost no cost. The default is 1."));
  // The default named in the description, 15, is the middle of the 0 to 30 range.
  t.push_back(title("gamma", "Gamma", gamma_steps(), 0, basic,
                    "Brightens or darkens the mid-tones of the picture. Raise it when shadows "
                    "look black on your screen; it has no cost. The game's default is 15."));
  // The lowest step is 1, so a typed "0" is refused.
  t.push_back(title("sync_interval", "Sync interval", numbers({"1", "2", "3", "4"}), 1, basic,
                    "Waits for one to four screen refreshes before showing each frame. Higher "
                    "values stop tearing and cap the frame rate at a fraction of the refresh "
                    "rate, adding some input delay."));

  // The title's own settings, not tested on PC: shown among the advanced ones.
  t.push_back(title("desired_fps", "Target frame rate (title's)", numbers({"30", "40", "60"}), 0,
                    adv,
                    "The frame rate the game's own timing aims for. Set it to match the "
                    "frame-rate cap, or animations may run unevenly."));
  t.push_back(title("directional_shadow_quality", "Sun shadow quality", quality(), 1, adv,
                    "Sharpness and reach of the shadows cast by the sun and moon. Higher levels "
                    "look crisper and cost frame rate and video memory."));
  t.push_back(title("global_illumination_quality", "Global illumination quality", quality(), 1,
                    adv,
                    "How accurately light bounces from surface to surface and fills rooms and "
                    "shaded areas. Higher levels look more natural and are among the costliest "
                    "settings."));
  // Writes only its own value; nothing in this table links it to the quality rows that its
  // description speaks of.
  t.push_back(title("graphics_quality_preset", "Graphics quality preset", zero_to_three(), 0,
                    adv,
                    "The game's own overall quality level, from 0 (lowest) to 3 (highest), which "
                    "sets many of the settings below at once. Higher levels cost frame rate."));
  t.push_back(title("lighting_quality", "Lighting quality", quality(), 0, adv,
                    "Detail of lights such as street lamps, headlights and fires. Higher levels "
                    "add more light sources and cost frame rate in busy night scenes."));
  t.push_back(title("local_shadow_quality", "Local shadow quality", quality(), 1, adv,
                    "Sharpness of the shadows cast by lamps and other nearby lights. Higher "
                    "levels cost frame rate and video memory, most of all at night."));
  t.push_back(title("mirror_quality", "Mirror quality", quality(), 1, adv,
                    "Detail of what mirrors show. Higher levels look sharper and cost frame rate "
                    "while a mirror is in view."));
  t.push_back(title("particle_quality", "Particle quality", quality(), 0, adv,
                    "Detail and amount of smoke, sparks, dust and debris. Higher levels look "
                    "fuller and cost frame rate in explosions and gunfights."));
  t.push_back(title("reflection_quality", "Reflection quality", quality(), 1, adv,
                    "Detail of reflections on cars, windows and wet streets. Higher levels look "
                    "clearer and cost a fair amount of frame rate."));
  t.push_back(title("subsurface_scatter_quality", "Subsurface scattering quality", quality(), 1,
                    adv,
                    "How light passes softly through skin, leaves and wax. Higher levels make "
                    "faces look less plastic at a small cost."));
  t.push_back(title("tessellation", "Tessellation", quality(), 0, adv,
                    "Adds real depth to surfaces such as roads, rocks and walls up close. Higher "
                    "levels look more solid and cost frame rate."));
  t.push_back(title("texture_quality", "Texture quality", quality(), 0, adv,
                    "Resolution of the game's textures. Higher levels look sharper and need much "
                    "more video memory; lower it first if the game stutters on an 8 GB card."));
  t.push_back(title("volumetrics_quality", "Volumetrics quality", quality(), 0, adv,
                    "Detail of fog, haze and light shafts. Higher levels look softer and more "
                    "natural and cost frame rate, most of all in bad weather."));
  t.push_back(title("water_quality", "Water quality", quality(), 0, adv,
                    "Overall detail of rivers, lakes and the sea. Higher levels look better near "
                    "water and cost frame rate there."));
  t.push_back(title("async_compute_enabled", "Async compute", on_off(), 0, adv,
                    "Lets the graphics card run some effects side by side with drawing. It often "
                    "gains a few frames but can cause stutter or glitches on some cards and "
                    "drivers."));
  t.push_back(title("alpha_transmission", "Alpha transmission", quality(), 0, adv,
                    "How light shines through thin see-through things such as leaves, curtains "
                    "and flags. Higher levels look softer at a small cost."));
  t.push_back(title("bvh_quality", "Ray-tracing structure quality", quality(), 0, adv,
                    "How much of the world the ray-tracing effects can see, and in how much "
                    "detail. Higher levels make ray-traced shadows and reflections more complete "
                    "and cost processor time and video memory."));
  t.push_back(title("damage_models_enabled", "Damage models", on_off(), 0, adv,
                    "Shows detailed dents and breakage on cars and objects. Turning it off saves "
                    "a little processor time but makes crashes look less real."));
  t.push_back(title("decal_quality", "Decal quality", quality(), 0, adv,
                    "Detail and lifetime of marks such as tyre tracks, bullet holes and blood. "
                    "Higher levels keep more of them and cost a little frame rate."));
  // Runs against the direction of the quality rows: 0 keeps the largest textures and 3 the
  // smallest.
  t.push_back(title("decoration_texture_shift", "Decoration texture shift", zero_to_three(), 1,
                    adv,
                    "Loads the textures of tattoos, clothing prints and similar decorations 0 to "
                    "3 steps smaller. Higher values save video memory and look softer."));
  t.push_back(title("deepsurface_quality", "Deep surface quality", quality(), 1, adv,
                    "How deeply feet, hooves and wheels sink into mud and snow and the tracks "
                    "they leave. Higher levels look more real at a small cost."));
  // The description calls 0 "off", but the text of the choice is "0", so a typed "off" is refused
  // on this row.
  t.push_back(title("directional_screen_space_shadow_quality", "Screen-space sun shadow quality",
                    zero_to_three(), 0, adv,
                    "Adds fine contact shadows from the sun, from 0 (off) to 3 (finest), where "
                    "small objects meet the ground. Higher levels look more grounded at a small "
                    "cost."));
  t.push_back(title("fur_display_quality", "Fur quality", quality(), 0, adv,
                    "Detail of animal fur. Higher levels look fuller and cost frame rate when "
                    "animals are close."));
  t.push_back(title("grass_lod", "Grass detail distance", distance_scale(), 0, adv,
                    "How far out grass and plants are drawn in full, compared with the normal "
                    "distance. Larger values look lusher and cost frame rate in the "
                    "countryside."));
  t.push_back(title("hair_gpu_memory_budget", "Hair memory budget", quality(), 0, adv,
                    "How much video memory hair may use. Higher levels keep more hair detailed "
                    "and leave less memory for textures."));
  t.push_back(title("hair_simulation_quality", "Hair simulation quality", quality(), 0, adv,
                    "How naturally hair moves with wind and motion. Higher levels look more "
                    "lifelike and cost processor and graphics time."));
  t.push_back(title("object_detail_distance", "Object detail distance", distance_scale(), 0, adv,
                    "How far out objects keep their full detail, compared with the normal "
                    "distance. Larger values reduce objects changing shape in the distance and "
                    "cost frame rate and processor time."));
  t.push_back(title("texture_distance_all", "Texture distance: all", distance_scale(), 0, adv,
                    "How far out textures of every kind stay sharp, compared with the normal "
                    "distance. Larger values look crisper in the distance and need more video "
                    "memory."));
  // The first of a ladder of lists. Each has seven steps in the same proportions, and each is
  // twice the one before: 0.0625 to 1 here, 0.125 to 2 for medium, then distance_scale() with 0.25
  // to 4 for low. Changing one list alone breaks that pattern. These are also the closest values
  // in the table, 0.0625 apart, which still is far more than the tolerance used when typed numbers
  // are matched.
  t.push_back(title("texture_distance_high_mat", "Texture distance: high-detail materials",
                    numbers({"0.0625", "0.125", "0.1875", "0.25", "0.375", "0.5", "1"}), 0, adv,
                    "How far out the most detailed material textures are used. Larger values "
                    "look sharper and need more video memory."));
  t.push_back(title("texture_distance_medium_mat", "Texture distance: medium-detail materials",
                    numbers({"0.125", "0.25", "0.375", "0.5", "0.75", "1", "2"}), 0, adv,
                    "How far out the medium-detail material textures are used. Larger values "
                    "look sharper and need more video memory."));
  t.push_back(title("texture_distance_low_mat", "Texture distance: low-detail materials",
                    distance_scale(), 0, adv,
                    "How far out low-detail material textures are used before the simplest ones "
                    "take over. Larger values look better and need a little more video "
                    "memory."));
  t.push_back(title("texture_distance_buildings", "Texture distance: buildings",
                    distance_scale(), 0, adv,
                    "How far out the textures of buildings stay sharp. Larger values make towns "
                    "look better from afar and need more video memory."));
  t.push_back(title("texture_distance_objects", "Texture distance: objects", distance_scale(),
                    0, adv,
                    "How far out the textures of props and objects stay sharp. Larger values "
                    "need more video memory."));
  t.push_back(title("texture_distance_hd_models", "Texture distance: HD models",
                    distance_scale(), 0, adv,
                    "How far out characters and vehicles keep their high-resolution textures. "
                    "Larger values need more video memory."));
  t.push_back(title("texture_distance_lone_hd", "Texture distance: lone HD models",
                    distance_scale(), 0, adv,
                    "How far out a single character or vehicle in focus keeps its "
                    "high-resolution textures. Larger values need a little more video memory."));
  // Continues the doubling after distance_scale(): its fourth entry, 1, becomes 2 here, then 4, 8,
  // 16 and 32 in the four far rows.
  t.push_back(title("texture_distance_distant", "Texture distance: distant",
                    numbers({"0.5", "1", "1.5", "2", "3", "4", "8"}), 0, adv,
                    "How far out the textures of distant scenery are kept detailed. Larger values "
                    "improve long views and need more video memory."));
  t.push_back(title("texture_distance_far_1", "Texture distance: far 1",
                    numbers({"1", "2", "3", "4", "6", "8", "16"}), 0, adv,
                    "The first of four distance steps for far-away scenery textures. Larger "
                    "values keep far views sharper and need more video memory."));
  t.push_back(title("texture_distance_far_2", "Texture distance: far 2",
                    numbers({"2", "4", "6", "8", "12", "16", "32"}), 0, adv,
                    "The second distance step for far-away scenery textures. Larger values keep "
                    "far views sharper and need more video memory."));
  t.push_back(title("texture_distance_far_3", "Texture distance: far 3",
                    numbers({"4", "8", "12", "16", "24", "32", "64"}), 0, adv,
                    "The third distance step for far-away scenery textures. Larger values keep "
                    "far views sharper and need more video memory."));
  t.push_back(title("texture_distance_far_4", "Texture distance: far 4",
                    numbers({"8", "16", "24", "32", "48", "64", "128"}), 0, adv,
                    "The last distance step for the farthest scenery textures. Larger values "
                    "keep the horizon sharper and need more video memory."));
  // A higher number means less is drawn, the opposite of the quality rows.
  t.push_back(title("small_cull_threshold", "Small object culling",
                    numbers({"0", "0.5", "1", "2", "4"}), 0, adv,
                    "How small an object may look on screen before it is no longer drawn. "
                    "Higher values gain frame rate but make small things pop in and out."));
  t.push_back(title("texture_upgrades_a_frame", "Texture upgrades per frame",
                    numbers({"1", "2", "5", "10", "20", "40"}), 0, adv,
                    "How many textures may switch to their sharp version in each frame. Higher "
                    "values sharpen the world faster after loading or fast travel but can cause "
                    "short stutters."));
  t.push_back(title("texture_streaming_quality", "Texture streaming quality", quality(), 0, adv,
                    "How eagerly sharp textures are loaded as you move. Higher levels show fewer "
                    "blurry surfaces and use more video memory and disk reads."));
  // The number is a divider step and not a quality level: 0 is full resolution and higher numbers
  // give smaller pictures.
  t.push_back(title("lens_flares_screen_res_div_exponent", "Lens flare resolution divider",
                    numbers({"0", "1", "2", "3", "4"}), 0, adv,
                    "Draws lens flares at full resolution (0) or at a half, quarter and smaller "
                    "size. Higher values save a little frame rate and make flares blurrier."));
  t.push_back(title("people_texture_limit", "People texture limit", quality(), 0, adv,
                    "The highest texture detail used for people in the world. Higher levels make "
                    "crowds look better and need more video memory."));
  t.push_back(title("people_props_texture_limit", "People props texture limit", quality(), 0,
                    adv,
                    "The highest texture detail used for hats, bags and other things people "
                    "carry or wear. Higher levels need more video memory."));
  t.push_back(title("pom_quality", "Parallax occlusion quality", quality(), 0, adv,
                    "Gives flat surfaces such as cobblestones and brick walls the look of depth. "
                    "Higher levels look more convincing and cost frame rate."));
  t.push_back(title("rt_directional_shadows", "Ray-traced sun shadows", quality(), 0, adv,
                    "Quality of ray-traced shadows from the sun and moon. Higher levels give "
                    "softer, more accurate shadows and cost a lot of frame rate."));
  t.push_back(title("rt_local_shadows", "Ray-traced local shadows", quality(), 0, adv,
                    "Quality of ray-traced shadows from lamps and other nearby lights. Higher "
                    "levels look more accurate and cost a lot of frame rate at night."));
  t.push_back(title("rt_lod_light_shadows", "Ray-traced distant light shadows", on_off(), 0,
                    adv,
                    "Lets far-away lights cast ray-traced shadows too. It makes night views more "
                    "convincing and costs frame rate."));
  t.push_back(title("rt_dynamic_shadows", "Ray-traced dynamic shadows", on_off(), 0, adv,
                    "Lets moving characters and vehicles cast ray-traced shadows. It looks more "
                    "accurate and costs frame rate in busy scenes."));
  t.push_back(title("shadow_alpha_shadow_quality", "Alpha shadow quality", quality(), 0, adv,
                    "Detail of the shadows cast by leaves, fences and other see-through shapes. "
                    "Higher levels look finer and cost frame rate in forests."));
  t.push_back(title("shadow_alpha_tinted_shadows", "Tinted shadows", on_off(), 0, adv,
                    "Lets coloured glass and similar surfaces cast coloured shadows. It costs "
                    "little."));
  t.push_back(title("shadow_grass_shadows", "Grass shadows", quality(), 0, adv,
                    "Detail of the shadows that grass casts. Higher levels make fields look "
                    "richer and cost frame rate in the countryside."));
  t.push_back(title("shadow_long_shadows", "Long shadows", on_off(), 0, adv,
                    "Lets the low sun of morning and evening cast long shadows across the land. "
                    "It looks better and costs a little frame rate."));
  t.push_back(title("shadow_particle_shadows", "Particle shadows", on_off(), 0, adv,
                    "Lets smoke and dust cast shadows. It looks more solid and costs frame rate "
                    "in smoky scenes."));
  t.push_back(title("shadow_soft_shadows", "Soft shadows", quality(), 1, adv,
                    "How softly shadow edges fade with distance from the object that casts them. "
                    "Higher levels look more natural and cost frame rate."));
  // A separate setting from upscaler_sharpening, with its own scale that goes up to 2 and a zero
  // step spelled "0" instead of "off".
  t.push_back(title("sharpen_intensity", "Sharpening strength (adv.)",
                    numbers({"0", "0.25", "0.5", "0.75", "1", "1.25", "1.5", "2"}), 0, adv,
                    "Strength of the game's own sharpening filter. Higher values look crisper "
                    "but can add halos and shimmer; it costs almost nothing."));
  t.push_back(title("ssro_sample_count", "Screen-space occlusion samples",
                    numbers({"1", "2", "4", "8"}), 0, adv,
                    "How many samples the screen-space shading of corners and creases takes. "
                    "More samples look smoother and cost frame rate."));
  t.push_back(title("transfer_queues_enabled", "Transfer queues", on_off(), 0, adv,
                    "Lets the graphics card copy data on a separate queue while it draws. It can "
                    "reduce stutter while streaming but may cause problems with some drivers."));
  t.push_back(title("tree_quality", "Tree quality", quality(), 0, adv,
                    "Detail of trees and their leaves. Higher levels look fuller and cost frame "
                    "rate in forests."));
  t.push_back(title("tree_tessellation_enabled", "Tree tessellation", on_off(), 0, adv,
                    "Adds real depth to tree bark up close. It costs a little frame rate in "
                    "forests."));
  t.push_back(title("imposter_quality", "Imposter quality", quality(), 0, adv,
                    "Detail of the flat stand-ins drawn for far-away trees and buildings. Higher "
                    "levels look less flat and need a little more video memory."));
  // Zero is the middle choice. Negative texts need no special care, since the number parser
  // accepts a leading minus.
  t.push_back(title("vehicle_lod_bias", "Vehicle detail bias",
                    numbers({"-1", "-0.5", "0", "0.5", "1"}), 0, adv,
                    "Shifts how soon vehicles switch to simpler models with distance; higher "
                    "values keep them detailed longer and cost frame rate in traffic."));
  t.push_back(title("vehicle_texture_limit", "Vehicle texture limit", quality(), 0, adv,
                    "The highest texture detail used for vehicles. Higher levels look sharper "
                    "and need more video memory."));
  t.push_back(title("vehicle_hd_count", "HD vehicles at once",
                    numbers({"0", "1", "2", "3", "4", "6", "8"}), 0, adv,
                    "How many vehicles may use their high-detail models at the same time. Higher "
                    "values make traffic look better and need more video memory."));
  t.push_back(title("volumetrics_lighting_quality", "Volumetric lighting quality", quality(), 1,
                    adv,
                    "Detail of the light that falls through fog, dust and clouds. Higher levels "
                    "look softer and cost frame rate."));
  t.push_back(title("volumetrics_raymarch_resolution_unclamped", "Full-resolution volumetrics",
                    on_off(), 1, adv,
                    "Draws fog and light shafts at full resolution instead of a reduced one. It "
                    "removes blockiness in fog and costs a lot of frame rate."));
  t.push_back(title("water_lighting_quality", "Water lighting quality", quality(), 1, adv,
                    "How accurately light plays on and under the water. Higher levels look "
                    "better near water and cost frame rate there."));
  // Each width is twice the height at the same place in the next row, 1024 beside 512 for example.
  // The two are still independent settings, and nothing here stops a user from combining any width
  // with any height.
  t.push_back(title("water_reflection_res_x", "Water reflection width",
                    numbers({"256", "512", "1024", "2048"}), 0, adv,
                    "Width in pixels of the picture that water reflects. Larger values look "
                    "sharper and cost frame rate near water."));
  t.push_back(title("water_reflection_res_y", "Water reflection height",
                    numbers({"128", "256", "512", "1024"}), 0, adv,
                    "Height in pixels of the picture that water reflects. Larger values look "
                    "sharper and cost frame rate near water."));
  t.push_back(title("water_reflection_ssr", "Water screen-space reflections", on_off(), 0, adv,
                    "Adds reflections of what is on screen to the water. It looks more accurate "
                    "and costs some frame rate near water."));
  t.push_back(title("water_simulation_quality", "Water simulation quality", quality(), 1, adv,
                    "How realistically water moves and reacts to boats and swimmers. Higher "
                    "levels cost processor and graphics time near water."));
  t.push_back(title("water_surface_wave_sim_quality", "Wave simulation quality", quality(), 0,
                    adv,
                    "Detail of the moving waves on lakes and the sea. Higher levels look livelier "
                    "and cost frame rate near water."));
  t.push_back(title("water_tessellation_quality", "Water tessellation quality", quality(), 0,
                    adv,
                    "How finely the water's surface is shaped. Higher levels give rounder waves "
                    "and cost frame rate near water."));
  t.push_back(title("weapon_texture_limit", "Weapon texture limit", quality(), 0, adv,
                    "The highest texture detail used for weapons. Higher levels look sharper "
                    "and need a little more video memory."));
  t.push_back(title("world_height_shadow_quality", "Terrain height shadow quality",
                    zero_to_three(), 0, adv,
                    "Detail of the shadows that hills and mountains cast over the land, from 0 "
                    "(lowest) to 3 (highest). Higher levels look better at dawn and dusk and "
                    "cost a little frame rate."));
  t.push_back(title("map_msaa", "Map anti-aliasing (MSAA)", on_off(), 0, adv,
                    "Smooths the edges of roads and lines on the pause-menu map. It costs a "
                    "little while the map is open."));
  t.push_back(title("vrs_enabled", "Variable-rate shading", on_off(), 0, adv,
                    "Shades less important parts of the picture in less detail to gain frame "
                    "rate. It can make dark or fast-moving areas look slightly blocky."));
  t.push_back(title("timecycle_quality", "Time-of-day quality", quality(), 0, adv,
                    "Detail of the sky, weather and light changes through the day. Higher levels "
                    "look richer and cost a little frame rate."));
  // Typed numbers may carry a plus sign: "+0.5" matches no text but has the value 0.5 and is
  // returned as "0.5". Here the lower values are the sharper ones.
  t.push_back(title("texture_level_bias", "Texture level bias",
                    numbers({"-2", "-1", "-0.5", "0", "0.5", "1"}), 0, adv,
                    "Makes textures sharper (negative values) or softer (positive values) than "
                    "the game chooses. Sharper textures can shimmer and need more video memory."));
  return t;
}

// Gives the text that tells a user what "default" amounts to for a kind of row. It is for display
// and need not be a valid choice: "0.0 EV" would be refused as input. The returned views point at
// string literals, so they never expire.
std::optional<std::string_view> default_detail(const SettingKind& kind) {
  switch (kind.tag) {
    case 0:
    // Tag 0 covers all title rows and the frame-rate cap, and tag 22 is the resolution. They get
    // no text, and their definitions then leave the default detail unset.
    case 22: return std::nullopt;
    case 1: return "performance";
    case 2: return "on";
    case 3:
    // The upscaler and the frame generator share this text.
    case 14: return "DLSS where the card has it, else FSR";
    // The second number picks the row among the four neural strengths; 0 is the overall strength.
    case 6: return kind.detail == 0 ? "1" : "0.5";
    case 7: return "the DLL's own";
    case 10: return "0.0 EV";
    case 11: return "centered";
    case 12: return "100%";
    case 15: return "full";
    case 21: return "auto";
    // Catches the on and off rows, but also sharpening, frame generation and the picture preset. A
    // new tag without a case of its own is described as "off" too, so add one when that is not its
    // default.
    default: return "off";
  }
}

}  // namespace

// The table is built on the first call, and the language guarantees that this happens once even if
// several threads arrive together. It is const and never grows afterwards, so references and
// pointers to its rows stay valid while the program runs.
const std::vector<SettingSpec>& setting_specs() {
  static const std::vector<SettingSpec> table = build_table();
  return table;
}

// Walks the table from the start and compares keys exactly, including case. An unknown key gives a
// null pointer, which the caller must check; a found row belongs to the table and must not be
// deleted.
const SettingSpec* find_setting(std::string_view key) {
  for (const auto& row : setting_specs()) {
    if (row.key == key) return &row;
  }
  return nullptr;
}

// Copies the part of a row that is meant for display. The choice values, the variable, the kind,
// the offsets and the reason are left out, so code that needs them has to go back to the row.
SettingDefinition setting_definition(const SettingSpec& row) {
  SettingDefinition d;
  d.key = row.key;
  d.label = row.label;
  d.description = row.description;
  // Only the text is taken over, in table order, and emplace_back constructs the new element
  // directly from the view.
  for (const auto& c : row.choices) d.choices.emplace_back(c.text);
  if (auto detail = default_detail(row.kind)) d.defaultDetail = std::string(*detail);
  d.advanced = row.advanced;
  // The reader gets a yes or no; the restart number itself is not passed on.
  d.launchOnly = row.launch_only();
  return d;
}

// Makes fresh copies on every call, in table order, so the caller may change the result without
// touching the table.
std::vector<SettingDefinition> setting_definitions() {
  std::vector<SettingDefinition> out;
  for (const auto& row : setting_specs()) out.push_back(setting_definition(row));
  return out;
}

// The ordered JSON type writes keys in the order in which they are first assigned, so the order of
// the lines below is the order in the output.
nlohmann::ordered_json setting_definition_json(const SettingDefinition& d) {
  nlohmann::ordered_json j;
  j["key"] = d.key;
  j["label"] = d.label;
  j["description"] = d.description;
  j["choices"] = d.choices;
  // The key is present in every object and holds null when there is no text, so a reader need not
  // test whether it exists. Both branches are wrapped in the JSON type because the conditional
  // operator needs one common type for a string and a null.
  j["defaultDetail"] = d.defaultDetail ? nlohmann::ordered_json(*d.defaultDetail)
                                       : nlohmann::ordered_json(nullptr);
  j["advanced"] = d.advanced;
  j["launchOnly"] = d.launchOnly;
  return j;
}

// Turns typed text into the exact spelling of one of the row's choices, or returns nothing if none
// fits. It tries the word "default", then the short forms, then the texts, then the numbers, and
// the first hit wins. Storing the result instead of the raw input gives one spelling per choice:
// "ZH-cn" becomes "zh-CN".
std::optional<std::string> normalize_setting_value(const SettingSpec& row, std::string_view text) {
  // "default" is in no choice list, so it has to be accepted before the lists are searched. It
  // works for every row and in any case, and comes back in lower case.
  if (equals_ignore_ascii_case(text, "default")) return std::string("default");
  // The short forms below are compared exactly and are written in lower case, so "4K" would miss
  // its entry without this.
  std::string lower = ascii_lower(text);
  // The short forms are sizes and fit only the resolution row. On another launch-only row a "720p"
  // is still rewritten to "1280x720", but no choice there has that text, so it is refused as
  // before.
  if (row.launch_only()) {
    static constexpr std::pair<std::string_view, std::string_view> short_forms[] = {
        {"4k", "3840x2160"},   {"2160p", "3840x2160"}, {"1440p", "2560x1440"},
        {"1080p", "1920x1080"}, {"936p", "1664x936"},   {"720p", "1280x720"}};
    for (auto [form, full] : short_forms) {
      if (lower == form) {
        // Only replaces the text and lets the search below decide. "1440P" is lowered to "1440p",
        // becomes "2560x1440" and is then found as a choice; the wider sizes with 1440 lines must
        // be typed in full.
        lower = full;
        break;
      }
    }
  }
  // Texts are tried before numbers, so words and exact spellings are settled here without parsing.
  // The table's own text is returned and not the lowered copy.
  for (const auto& c : row.choices) {
    if (equals_ignore_ascii_case(c.text, lower)) return std::string(c.text);
  }
  // Reached when no text matched. It lets other spellings of a number through, "1.0" for "1" or
  // ".5" for "0.5", and lets word choices be picked by value, such as "2" for "high" on a quality
  // row. For the render scale row the values are positions and not fractions, so "0.5" finds
  // nothing there while "1/2" was already matched as text.
  if (auto number = parse_number(lower)) {
    for (const auto& c : row.choices) {
      // The tolerance absorbs rounding in values such as 2/3 and is much smaller than the gap
      // between any two choices of a row, so at most one can match. The parser also accepts "inf"
      // and "nan", but their difference is never below the limit, so they are refused.
      if (std::fabs(c.value - *number) < 0.0001) return std::string(c.text);
    }
  }
  // Empty text ends here as well, since no choice is empty and parse_number() finds no number in
  // it.
  return std::nullopt;
}

}  // namespace velmo
