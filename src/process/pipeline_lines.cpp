/*
 * Reads the core's output one line at a time and turns each into changes of the pipeline state,
 * the statistics and the progress counts, plus a status message. pipeline_line_step trims the
 * line, reads its forms once into LineForms, lets line_outcome decide whether the precompile has
 * ended, and hands both to update_statistics. Numbers of an open phase gather in a pending record,
 * which is merged into the statistics only on a made outcome. The tracker and the state carry
 * facts from earlier lines, so lines must come in the order read.
 */
#include "process/pipeline_lines.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <vector>

#include "main/text.hpp"
#include "process/output_lines.hpp"

namespace velmo {

namespace {

using sv = std::string_view;

constexpr sv kFirstStart = "First start with this pipeline list";
constexpr sv kListMade = "The pipeline list is made";
constexpr sv kPrecompile = "The pipeline list's precompile";
constexpr sv kPrecompileSp = "The pipeline list's precompile ";
constexpr sv kRunsAgain = "The pipeline list's precompile runs again";
constexpr sv kAnotherFirstStart = "Another first start is making";
constexpr sv kMadeBefore = "pipelines: the list was made before";
constexpr sv kMetWhilePlaying = "pipelines: the game met pipelines while playing";
constexpr sv kNothingToMake = "pipelines: the list was made before, nothing to make (";
constexpr sv kKnown = " pipelines known, ";
constexpr sv kMadeIn = " made in ";
constexpr sv kKept = " kept as pipeline blobs";
constexpr sv kEnded = " ended their process";

// kPrecompile also covers the runs-again and failure notes, and kMadeBefore covers kNothingToMake,
// so those need no entry of their own.
constexpr std::array<sv, 6> kNotePrefixes = {kFirstStart, kListMade,  kPrecompile,
                                            kAnotherFirstStart, kMadeBefore, kMetWhilePlaying};
// Lines that open a precompile phase.
constexpr std::array<sv, 3> kPhaseOpeners = {kFirstStart, kRunsAgain, kMetWhilePlaying};

template <size_t N>
bool starts_with_any(sv text, const std::array<sv, N>& prefixes) {
  return std::any_of(prefixes.begin(), prefixes.end(), [&](sv p) { return text.starts_with(p); });
}

// Digits with at most one "." and a digit first.
std::optional<double> seconds_number(sv s) {
  // Refuses an empty text, a sign and a leading point such as ".5".
  if (s.empty() || s[0] < '0' || s[0] > '9') return std::nullopt;
  size_t dots = 0;
  for (char c : s) {
    if (c == '.') {
      ++dots;
    } else if (c < '0' || c > '9') {
      return std::nullopt;
    }
  }
  if (dots > 1) return std::nullopt;
  std::string text(s);
  // "12." is read as "12".
  if (text.back() == '.') text.pop_back();
  double v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // The whole text must be used up, and a number too large for a double is refused as well.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return v;
}

// The caller has already matched the prefix. The text between "(" and " ms)" is milliseconds, so
// "(12.5 ms)" gives 0.0125 seconds; the size check keeps the length given to substr from wrapping
// below zero.
std::optional<pipeline::NothingToMake> parse_nothing_to_make(sv t) {
  if (t.size() < kNothingToMake.size() + 4 || !t.ends_with(" ms)")) return std::nullopt;
  sv between = t.substr(kNothingToMake.size(), t.size() - kNothingToMake.size() - 4);
  auto ms = decimal_number(trim_unicode(between));
  if (!ms) return std::nullopt;
  return pipeline::NothingToMake{*ms / 1000.0};
}

// Reads a line such as "120 pipelines known, 100 made before (x), 3 bad; 20 to make, ..." from
// left to right, giving known 120, made_before 100, bad 3 and to_make 20. One part that is absent
// or not a number refuses the whole line.
std::optional<pipeline::Counts> parse_counts(sv t) {
  size_t a = t.find(kKnown);
  if (a == sv::npos) return std::nullopt;
  auto known = parse_whole_number(t.substr(0, a));
  sv rest = t.substr(a + kKnown.size());
  size_t b = rest.find(" made before");
  if (!known || b == sv::npos) return std::nullopt;
  auto made_before = parse_whole_number(rest.substr(0, b));
  rest = rest.substr(b + sv(" made before").size());
  // A remark in parentheses may itself hold ", ", so its closing "), " is looked for first and a
  // plain comma serves only when there is none.
  if (size_t p = rest.find("), "); p != sv::npos) {
    rest = rest.substr(p + 3);
  } else if (size_t q = rest.find(", "); q != sv::npos) {
    rest = rest.substr(q + 2);
  } else {
    return std::nullopt;
  }
  size_t c = rest.find(" bad; ");
  if (!made_before || c == sv::npos) return std::nullopt;
  auto bad = parse_whole_number(rest.substr(0, c));
  auto split = split_to_make(rest.substr(c + sv(" bad; ").size()));
  // The comma after " to make" is part of the form; to_make_of asks for it too.
  if (!bad || !split || !split->second.starts_with(',')) return std::nullopt;
  auto to_make = parse_whole_number(split->first);
  if (!to_make) return std::nullopt;
  return pipeline::Counts{*known, *made_before, *bad, *to_make};
}

// "90 of 100 kept as pipeline blobs, in 2.5 s" gives kept 90, of 100 and 2.5 seconds. Commas and
// white space between the phrase and "in " are skipped.
std::optional<pipeline::KeptAsBlobs> parse_kept(sv t) {
  size_t k = t.find(kKept);
  if (k == sv::npos) return std::nullopt;
  sv before = t.substr(0, k);
  size_t o = before.find(" of ");
  if (o == sv::npos) return std::nullopt;
  auto kept = parse_whole_number(before.substr(0, o));
  auto of = parse_whole_number(before.substr(o + 4));
  sv rest = t.substr(k + kKept.size());
  while (rest.starts_with(',')) rest.remove_prefix(1);
  while (size_t n = white_space_at(rest, 0)) rest.remove_prefix(n);
  if (!kept || !of || !rest.starts_with("in ")) return std::nullopt;
  rest.remove_prefix(3);
  sv secs;
  // Takes both "2.5 s" and "2.5s"; the second form must end the line.
  if (size_t s = rest.find(" s"); s != sv::npos) {
    secs = rest.substr(0, s);
  } else if (rest.ends_with('s')) {
    secs = rest.substr(0, rest.size() - 1);
  } else {
    return std::nullopt;
  }
  auto seconds = seconds_number(trim_unicode(secs));
  if (!seconds) return std::nullopt;
  return pipeline::KeptAsBlobs{*kept, *of, *seconds};
}

// Everything before " made in " must be the number, so "20 made in 35.2 s" is read, but the same
// words after other text are not. made_in_of is looser there.
std::optional<pipeline::MadeIn> parse_made(sv t) {
  size_t m = t.find(kMadeIn);
  if (m == sv::npos) return std::nullopt;
  auto made = parse_whole_number(t.substr(0, m));
  sv rest = t.substr(m + kMadeIn.size());
  size_t s = rest.find(" s");
  if (!made || s == sv::npos) return std::nullopt;
  auto seconds = seconds_number(trim_unicode(rest.substr(0, s)));
  if (!seconds) return std::nullopt;
  return pipeline::MadeIn{*made, *seconds};
}

// The first word after "pipelines:" must be the count; notes such as "pipelines: the game met ..."
// therefore fall through. The time is optional, and its absence does not refuse the line.
std::optional<pipeline::ReadyCount> parse_ready(sv t) {
  if (!t.starts_with("pipelines:")) return std::nullopt;
  auto w = line_words(t.substr(sv("pipelines:").size()));
  if (w.empty()) return std::nullopt;
  auto count = decimal_digits(w[0]);
  if (!count) return std::nullopt;
  pipeline::ReadyCount r{*count, std::nullopt};
  // Stops at the first word that reads as seconds, either joined as "1.5s" or as "1.5" followed by
  // a lone "s". Ordinary words ending in "s" fail seconds_number and are passed over.
  for (size_t i = 1; i < w.size() && !r.seconds; ++i) {
    if (w[i].ends_with('s')) r.seconds = seconds_number(w[i].substr(0, w[i].size() - 1));
    if (!r.seconds && i + 1 < w.size() && w[i + 1] == "s") r.seconds = seconds_number(w[i]);
  }
  return r;
}

// The parsers below read a line already trimmed of its white space.

std::optional<PipelineLine> pipeline_line_of(sv t) {
  if (t.starts_with(kFirstStart)) return pipeline::FirstStart{};
  // A line with this beginning is this form or nothing.
  if (t.starts_with(kNothingToMake)) {
    if (auto n = parse_nothing_to_make(t)) return *n;
    return std::nullopt;
  }
  // The order settles a line that would fit more than one form: the first parser that accepts it
  // wins.
  if (auto c = parse_counts(t)) return *c;
  if (auto k = parse_kept(t)) return *k;
  if (auto m = parse_made(t)) return *m;
  if (auto r = parse_ready(t)) return *r;
  return std::nullopt;
}

// Looks only at the known count and the part after the first "; ", so it can accept a line whose
// made-before or bad part parse_counts refuses. "120 pipelines known, 3 bad; 20 to make, ..."
// gives 20.
std::optional<std::uint64_t> to_make_of(sv t) {
  size_t a = t.find(kKnown);
  if (a == sv::npos || !decimal_digits(t.substr(0, a))) return std::nullopt;
  sv rest = t.substr(a + kKnown.size());
  size_t p = rest.find("; ");
  if (p == sv::npos) return std::nullopt;
  rest = rest.substr(p + 2);
  size_t q = rest.find(" to make");
  if (q == sv::npos || !rest.substr(q + sv(" to make").size()).starts_with(',')) {
    return std::nullopt;
  }
  return decimal_digits(rest.substr(0, q));
}

// Takes the last word before " made in ", so text may precede the number. The seconds must be
// whole digits here: "35 s" passes and "35.2 s" does not, while parse_made takes both.
std::optional<std::uint64_t> made_in_of(sv t) {
  size_t m = t.find(kMadeIn);
  if (m == sv::npos) return std::nullopt;
  sv before = t.substr(0, m);
  size_t space = before.rfind(' ');
  auto made = decimal_digits(space == sv::npos ? before : before.substr(space + 1));
  sv rest = t.substr(m + kMadeIn.size());
  size_t s = rest.find(" s");
  if (!made || s == sv::npos || !decimal_digits(rest.substr(0, s))) return std::nullopt;
  return made;
}

// The phrase after the prefix picks the ending. "failed (" needs its parenthesis, so it cannot
// match "failed twice on this PC"; the runs-again note matches none and gives nothing.
std::optional<PrecompileEnd> precompile_end_of(sv t) {
  if (!t.starts_with(kPrecompileSp)) return std::nullopt;
  sv rest = t.substr(kPrecompileSp.size());
  if (rest.starts_with("failed twice on this PC")) return PrecompileEnd::failed_twice;
  if (rest.starts_with("failed (")) return PrecompileEnd::failed;
  if (rest.starts_with("was stopped")) return PrecompileEnd::stopped;
  if (rest.starts_with("could not be set up (") || rest.starts_with("could not be started (")) {
    return PrecompileEnd::not_set_up;
  }
  return std::nullopt;
}

// What one line is, each form read once.
struct LineForms {
  // The remaining work as to_make_of reads it; a present 0 means there is nothing to make, which
  // differs from no value.
  std::optional<std::uint64_t> to_make;
  std::optional<std::uint64_t> made_in;
  std::optional<PrecompileEnd> end;
  // The stricter full form, used for the statistics; it can be empty while to_make or made_in is
  // set, and the other way round.
  std::optional<PipelineLine> parsed;
};

// The count of pipelines that ended their process, written just before that phrase; 0 if none.
std::uint64_t ended_their_process(sv t) {
  size_t e = t.find(kEnded);
  if (e == sv::npos) return 0;
  sv before = t.substr(0, e);
  // Cuts at the nearest space or parenthesis, so "(2 ended their process" yields "2".
  size_t cut = before.find_last_of(" (");
  sv word = cut == sv::npos ? before : before.substr(cut + 1);
  return decimal_digits(word).value_or(0);
}

// Stops at the largest value instead of wrapping, so a huge count cannot turn into a small sum and
// change a comparison.
std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  return a > UINT64_MAX - b ? UINT64_MAX : a + b;
}

// Judges by one of two sets of rules. Once notes have been seen only they decide, and counts give
// no outcome; before that the counts decide. The tracker's to_make is updated only under the
// second set.
LineOutcome line_outcome(sv line, sv trimmed, const LineForms& forms, PipelineState& state,
                         PipelineTracker& tracker) {
  if (state.pipeline_notes_seen) {
    if (line.find(kListMade) != sv::npos) return LineOutcome::made;
    // The failed_twice and not_set_up endings give no outcome here.
    if (forms.end == PrecompileEnd::failed || forms.end == PrecompileEnd::stopped) {
      return LineOutcome::failed;
    }
    return LineOutcome::none;
  }
  if (forms.to_make) tracker.to_make = *forms.to_make;
  // A line that announces 0 to make is already complete, with no made-in line awaited. An absent
  // count does not compare equal to 0.
  if (line.find(kListMade) != sv::npos || forms.to_make == 0u) return LineOutcome::made;
  if (forms.made_in) {
    // Without an earlier count of the work there is nothing to measure against, so completeness
    // cannot be shown.
    if (!tracker.to_make) return LineOutcome::failed;
    // Pipelines that ended their process count as dealt with: with 20 to make, 18 made and 2 ended
    // gives 20 and is made, while 18 and 1 is failed.
    return saturating_add(*forms.made_in, ended_their_process(trimmed)) >= *tracker.to_make
               ? LineOutcome::made
               : LineOutcome::failed;
  }
  return LineOutcome::none;
}

// Every field the pending record holds replaces that field of the statistics.
void apply_pending(const Stats& from, Stats& to) {
  // An empty source field leaves the old value in place. preparedFor is not among the fields
  // taken, because update_statistics writes it straight to the statistics.
  auto take = [](const auto& src, auto& dst) {
    if (src) dst = src;
  };
  take(from.known, to.known);
  take(from.madeBefore, to.madeBefore);
  take(from.bad, to.bad);
  take(from.ready, to.ready);
  take(from.lastCheckSecs, to.lastCheckSecs);
  take(from.lastFullPrecompileSecs, to.lastFullPrecompileSecs);
  take(from.lastFullPrecompileAt, to.lastFullPrecompileAt);
  take(from.lastFullPrecompileMade, to.lastFullPrecompileMade);
  take(from.lastStartAt, to.lastStartAt);
  take(from.lastStopAt, to.lastStopAt);
}

// Steps 1 to 4 of the statistics' update for one line; true when they must be saved.
bool update_statistics(sv trimmed, LineOutcome outcome, const LineForms& forms,
                       SessionStats& session, std::uint64_t now) {
  // Without statistics the tracker's pending record and seen counts stay untouched too.
  if (!session.stats) return false;
  Stats& stats = *session.stats;
  PipelineTracker& tr = session.tracker;
  const std::optional<PipelineLine>& parsed = forms.parsed;
  bool save = false;

  // A nothing-to-make line proves the list ready just as a made outcome does, so both record what
  // it was prepared for. This asks for a save even when the value is the same as before.
  if (session.fingerprint && (outcome == LineOutcome::made ||
                              (parsed && std::holds_alternative<pipeline::NothingToMake>(*parsed)))) {
    if (auto p = prepared_for_of(*session.fingerprint)) {
      stats.preparedFor = std::move(*p);
      save = true;
    }
  }

  if (starts_with_any(trimmed, kPhaseOpeners)) {
    // A later opener keeps the record already begun, and once an outcome has closed the phase no
    // new one is opened.
    if (!tr.pending_stats && !tr.pending_closed) tr.pending_stats = Stats{};
  } else if (trimmed.starts_with(kMadeBefore) || trimmed.starts_with(kAnotherFirstStart)) {
    // These notes drop the gathered numbers; later lines then write straight to the statistics.
    tr.pending_stats.reset();
  } else if (forms.end == PrecompileEnd::failed_twice || forms.end == PrecompileEnd::not_set_up) {
    tr.pending_stats.reset();
  }

  // Copied after the preparedFor step, which sets save itself, so the comparison below covers only
  // the fields changed by the parsed line.
  const Stats before = stats;
  // While a phase is open its numbers go to the pending record, so a failed precompile does not
  // overwrite the last good statistics.
  Stats& target = tr.pending_stats ? *tr.pending_stats : stats;
  if (parsed) {
    std::visit(
        [&](const auto& p) {
          using T = std::decay_t<decltype(p)>;
          if constexpr (std::is_same_v<T, pipeline::Counts>) {
            tr.seen_known = p.known;
            tr.seen_made_before = p.made_before;
            // Nothing made before and something left to make means that the whole list is being
            // built; the MadeIn line that follows then counts as a full precompile.
            if (p.made_before == 0 && p.to_make != 0) tr.full_precompile = true;
            target.known = p.known;
            target.madeBefore = p.made_before;
            target.bad = p.bad;
            target.ready = std::min(p.made_before, p.known);
          } else if constexpr (std::is_same_v<T, pipeline::MadeIn>) {
            // Prefers the count seen in this session and falls back on the stored one.
            std::optional<std::uint64_t> known = tr.seen_known ? tr.seen_known : stats.known;
            std::uint64_t made = saturating_add(tr.seen_made_before.value_or(0), p.made);
            // With 120 known, 100 made before and 20 made now, ready is 120; the minimum keeps it
            // from passing the known count.
            target.ready = known ? std::min(*known, made) : made;
            // A run also counts as full when it made at least as many as are known: 120 made of
            // 120 does, 20 of 120 does not unless the tracker says so.
            bool full = tr.full_precompile || (known && *known >= 1 && *known <= p.made);
            if (full) {
              target.lastFullPrecompileSecs = p.seconds;
              target.lastFullPrecompileAt = now;
              target.lastFullPrecompileMade = p.made;
            }
          } else if constexpr (std::is_same_v<T, pipeline::KeptAsBlobs>) {
            // Keeps known at or above ready even if the line names more kept than its total.
            target.known = std::max(p.kept, p.of);
            target.ready = p.kept;
            target.lastCheckSecs = p.seconds;
          } else if constexpr (std::is_same_v<T, pipeline::ReadyCount>) {
            // Written past the pending record, so a ready line counts at once even during an open
            // phase.
            stats.ready = p.count;
            if (p.seconds) stats.lastCheckSecs = p.seconds;
          } else if constexpr (std::is_same_v<T, pipeline::FirstStart>) {
            tr.full_precompile = true;
          } else {
            // NothingToMake is the alternative left. Its line also begins with kMadeBefore, so the
            // pending record has been dropped by now.
            stats.lastCheckSecs = p.seconds;
          }
        },
        *parsed);
  }
  if (!stats_equal(before, stats)) save = true;

  if (outcome != LineOutcome::none) {
    // Runs after the line's own numbers were stored, so a made-in line that ends the phase has its
    // counts in the record before that is applied. A failed outcome discards the record.
    tr.pending_closed = true;
    std::optional<Stats> record = std::move(tr.pending_stats);
    tr.pending_stats.reset();
    if (outcome == LineOutcome::made && record) {
      // Dates the precompile by the line that confirmed it, which may come later than the line
      // that gave its seconds.
      if (record->lastFullPrecompileSecs) record->lastFullPrecompileAt = now;
      const Stats before_apply = stats;
      apply_pending(*record, stats);
      if (!stats_equal(before_apply, stats)) save = true;
    }
  }
  return save;
}

}  // namespace

std::optional<std::uint64_t> parse_whole_number(std::string_view text) {
  return decimal_digits(trim_unicode(text));
}

// For "20 to make, x" the parts are "20" and ", x". Both are views into the caller's text and must
// not outlive it.
std::optional<std::pair<std::string_view, std::string_view>> split_to_make(std::string_view text) {
  size_t at = text.find(" to make");
  if (at == sv::npos) return std::nullopt;
  return std::pair{text.substr(0, at), text.substr(at + sv(" to make").size())};
}

// This and the three functions after it trim for outside callers; pipeline_line_step trims once
// and calls the inner parsers directly.
std::optional<PipelineLine> parse_pipeline_line(std::string_view line) {
  return pipeline_line_of(trim_unicode(line));
}

std::optional<std::uint64_t> parse_to_make(std::string_view line) {
  return to_make_of(trim_unicode(line));
}

std::optional<std::uint64_t> parse_made_in(std::string_view line) {
  return made_in_of(trim_unicode(line));
}

std::optional<PrecompileEnd> classify_precompile_end(std::string_view line) {
  return precompile_end_of(trim_unicode(line));
}

LineStep pipeline_line_step(std::string_view line, PipelineState& state, SessionStats& stats,
                            ProcessStatus& status, const Clock& clock) {
  const sv trimmed = trim_unicode(line);
  const bool is_note = starts_with_any(trimmed, kNotePrefixes);
  // Set before line_outcome runs, so the first note is already judged by the note rules. A profile
  // operation never switches to them here.
  if (status.kind != Kind::profile && is_note) state.pipeline_notes_seen = true;

  const LineForms forms{.to_make = to_make_of(trimmed),
                        .made_in = made_in_of(trimmed),
                        .end = precompile_end_of(trimmed),
                        .parsed = pipeline_line_of(trimmed)};
  const LineOutcome outcome = line_outcome(line, trimmed, forms, state, stats.tracker);
  // The clock is read only when there are statistics to date.
  const std::uint64_t now = stats.stats ? clock.unix_seconds() : 0;
  LineStep step;
  step.save = update_statistics(trimmed, outcome, forms, stats, now);

  const auto& to_make = forms.to_make;
  // Only the first outcome counts: later lines neither move outcome_at nor mark the precompile as
  // running again.
  if (!state.outcome_reached) {
    if (starts_with_any(trimmed, kPhaseOpeners) || (to_make && *to_make != 0)) {
      state.precompile_running = true;
    }
    if (outcome != LineOutcome::none) {
      state.outcome_reached = true;
      state.precompile_running = false;
      state.outcome_at = clock.now();
    }
  }

  // Kept up to date even after the outcome; a line with no ending leaves the last one standing.
  if (forms.end) state.precompile_end = forms.end;

  if (outcome != LineOutcome::none) {
    status.done.reset();
    status.total.reset();
    // An empty message is still a message, unlike no value, which means the line gave none. The
    // outcome is tested first, so a note that ends the precompile is not shown as a note.
    step.message = std::string();
  } else if (is_note) {
    step.message = fmt::format("@note {}", trimmed);
  } else if (to_make) {
    status.done = 0;
    status.total = *to_make;
    step.message = "@pipelines 0";
  } else if (forms.made_in) {
    // Reached only under the note rules, since a made-in line otherwise gives an outcome. The
    // minimum keeps done from passing total.
    if (status.total) status.done = std::min(*forms.made_in, *status.total);
    step.message = "@pipelines 0";
  }
  return step;
}

}  // namespace velmo
