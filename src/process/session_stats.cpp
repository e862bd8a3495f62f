/*
 * Ties an operation to its statistics record: the record is loaded once at the start, changed in
 * memory and written back whole. When there is no record, as for profile, saving and time stamping
 * both do nothing.
 */
#include "process/session_stats.hpp"

namespace velmo {

SessionStats init_session_stats(Kind kind, const std::filesystem::path& data_folder) {
  SessionStats s;
  s.is_play = kind == Kind::play;
  if (kind != Kind::profile) {
    s.data_folder = data_folder;
    s.stats = load_stats(data_folder);
  }
  return s;
}

void save_stats(const SessionStats& session, const App& app) {
  if (!session.stats) return;
  write_and_announce_stats(session.data_folder, *session.stats, app, session.replace_ops);
}

void stamp_session_time(SessionStats& session, const App& app, bool start, const Clock& clock) {
  if (!session.stats || !session.is_play) return;
  (start ? session.stats->lastStartAt : session.stats->lastStopAt) = clock.unix_seconds();
  save_stats(session, app);
}

}  // namespace velmo
