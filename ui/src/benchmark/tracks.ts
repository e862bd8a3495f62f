// The tracks the benchmark tool ships, in the order the page offers them. Only the reference
// track's id is known to this build; the others come with the pinned tool's data.
export const BENCHMARK_TRACKS: readonly string[] = ['nevrel-reference'];
