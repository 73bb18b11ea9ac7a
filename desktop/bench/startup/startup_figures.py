"""The figures of the start-up benchmark: one start's measurements, the
phases of its time, and the paired comparison of the shell with the floor."""

import statistics
from dataclasses import dataclass, field

SHELL, FLOOR = "shell", "floor"
PROGRAMS = (SHELL, FLOOR)

TIME_RATIO_GOAL = 1.05
PSS_DIFFERENCE_GOAL_MIB = 8.0
KIB_PER_MIB = 1024.0
MS_PER_S = 1000.0

# The phases of exec -> load report, from the page's navigation timing
# (milliseconds since its time origin, the start of the navigation):
#   start     exec -> navigation start: process start-up, toolkit, window, web
#             view, until the web process begins the navigation
#   fetch     navigation start -> response end: name lookup, TLS, request
#   document  response end -> load event: parse, page scripts, rendering
#   report    load event -> the report reaching the server
PHASES = ("start", "fetch", "document", "report")


@dataclass
class Start:
    program: str
    round: int
    load_s: float
    phases_s: dict
    pss_kib: int
    pss_anon_kib: int
    pss_shmem_kib: int
    processes_kib: dict = field(default_factory=dict)

    @property
    def pss_mib(self):
        return self.pss_kib / KIB_PER_MIB

    @property
    def pss_anon_shmem_mib(self):
        return (self.pss_anon_kib + self.pss_shmem_kib) / KIB_PER_MIB


def phases_of(load_report, exec_wall_s):
    """Splits the time to the report along the page's navigation timing;
    the wall-clock exec time anchors the page's time origin."""
    navigation = load_report["navigation"]
    navigation_start_s = load_report["timeOrigin"] / MS_PER_S - exec_wall_s
    response_end_s = navigation["responseEnd"] / MS_PER_S
    load_event_s = navigation["loadEventStart"] / MS_PER_S
    return {"start": navigation_start_s, "fetch": response_end_s, "document": load_event_s - response_end_s,
            "load_event_s": navigation_start_s + load_event_s}


def _median(values):
    return statistics.median(list(values))


def _paired(pairs, measure, combine):
    return _median(combine(measure(pair[SHELL]), measure(pair[FLOOR])) for pair in pairs)


def _report_phase(start):
    return start.load_s - start.phases_s["load_event_s"]


def _phase(start, name):
    return _report_phase(start) if name == "report" else start.phases_s[name]


def summarise(pairs):
    difference = lambda shell, floor: shell - floor  # noqa: E731
    ratio = lambda shell, floor: shell / floor  # noqa: E731
    time_ratio = _paired(pairs, lambda start: start.load_s, ratio)
    pss_difference = _paired(pairs, lambda start: start.pss_mib, difference)
    return {
        "rounds": len(pairs),
        "load_s": {**{f"{program}_median": _median(pair[program].load_s for pair in pairs) for program in PROGRAMS},
                   "paired_ratio_median": time_ratio, "goal_ratio": TIME_RATIO_GOAL,
                   "met": time_ratio <= TIME_RATIO_GOAL},
        "pss_mib": {**{f"{program}_median": _median(pair[program].pss_mib for pair in pairs) for program in PROGRAMS},
                    "paired_difference_median": pss_difference, "goal_difference": PSS_DIFFERENCE_GOAL_MIB,
                    "met": pss_difference <= PSS_DIFFERENCE_GOAL_MIB},
        "pss_anon_shmem_mib": {
            **{f"{program}_median": _median(pair[program].pss_anon_shmem_mib for pair in pairs)
               for program in PROGRAMS},
            "paired_difference_median": _paired(pairs, lambda start: start.pss_anon_shmem_mib, difference)},
        "phases_s": {name: {**{f"{program}_median": _median(_phase(pair[program], name) for pair in pairs)
                               for program in PROGRAMS},
                            "paired_difference_median": _paired(pairs, lambda start: _phase(start, name), difference)}
                     for name in PHASES},
        "pss_by_process_mib": {
            program: {name: {"median": _median(pair[program].processes_kib.get(name, 0) / KIB_PER_MIB for pair in pairs)}
                      for name in sorted({n for pair in pairs for n in pair[program].processes_kib})}
            for program in PROGRAMS},
    }


def print_summary(summary):
    load, pss, anon = summary["load_s"], summary["pss_mib"], summary["pss_anon_shmem_mib"]
    verdict = {True: "met", False: "NOT met"}
    print(f"\nrounds: {summary['rounds']} (interleaved, alternating which starts first)")
    print(f"exec -> load       shell median {load['shell_median']:.3f} s, floor median {load['floor_median']:.3f} s,"
          f" median paired ratio {load['paired_ratio_median']:.3f}"
          f" (goal <= {load['goal_ratio']:.2f}: {verdict[load['met']]})")
    print(f"PSS 2 s after load shell median {pss['shell_median']:.1f} MiB, floor median {pss['floor_median']:.1f} MiB,"
          f" median paired difference {pss['paired_difference_median']:+.1f} MiB"
          f" (goal <= {pss['goal_difference']:.0f} MiB: {verdict[pss['met']]})")
    print(f"  of it anon+shmem shell median {anon['shell_median']:.1f} MiB, floor median {anon['floor_median']:.1f} MiB,"
          f" median paired difference {anon['paired_difference_median']:+.1f} MiB")
    print("phases (median s)  " + ", ".join(
        f"{name}: shell {p['shell_median']:.3f} floor {p['floor_median']:.3f} paired {p['paired_difference_median']:+.3f}"
        for name, p in summary["phases_s"].items()))
    for program, sizes in summary["pss_by_process_mib"].items():
        print(f"  {program} PSS by process (median MiB): "
              + ", ".join(f"{name} {size['median']:.1f}" for name, size in sizes.items()))
