// The tracks the benchmark tool ships, in the order the page offers them: the same document of
// data/ that the launcher's build embeds, so the two never differ. An id this build was not given
// is neither offered nor accepted.
import rows from '../../../data/benchmark_tracks.json';

const NOT_SET = 'not set';

export const BENCHMARK_TRACKS: readonly string[] = rows.map((row) => row.id).filter((id) => id !== NOT_SET);
