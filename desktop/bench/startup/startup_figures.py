"""The figures of the start-up benchmark: one start's measurements and the
paired comparison of the shell with the floor."""

import math
import statistics
from dataclasses import dataclass, field

SHELL, FLOOR = "shell", "floor"
PROGRAMS = (SHELL, FLOOR)

TIME_RATIO_GOAL = 1.02
PSS_DIFFERENCE_GOAL_MIB = 2.0
KIB_PER_MIB = 1024.0
# Two-sided 95 % interval.
NORMAL_QUANTILE_975 = 1.959964


@dataclass
class Start:
    program: str
    round: int
    load_s: float
    pss_kib: int
    pss_anon_kib: int
    pss_shmem_kib: int
    processes_kib: dict = field(default_factory=dict)  # command name -> PSS

    @property
    def pss_mib(self):
        return self.pss_kib / KIB_PER_MIB

    @property
    def pss_anon_shmem_mib(self):
        return (self.pss_anon_kib + self.pss_shmem_kib) / KIB_PER_MIB


# How the two starts of a round are compared: (name of the figure, combine).
RATIO = ("paired_ratio_median", lambda shell, floor: shell / floor)
DIFFERENCE = ("paired_difference_median", lambda shell, floor: shell - floor)


def _compare(pairs, measure, pairing):
    """Both medians and the median of the paired figures of one measure."""
    name, combine = pairing
    figures = {f"{program}_median": statistics.median(measure(pair[program]) for pair in pairs)
               for program in PROGRAMS}
    return {**figures, name: statistics.median(combine(measure(pair[SHELL]), measure(pair[FLOOR])) for pair in pairs)}


def _t_quantile_975(degrees_of_freedom):
    """Student's t quantile for a two-sided 95 % interval (Cornish-Fisher
    expansion around the normal quantile; within 0.1 % from 10 degrees of
    freedom on)."""
    z, n = NORMAL_QUANTILE_975, degrees_of_freedom
    return z + (z ** 3 + z) / (4 * n) + (5 * z ** 5 + 16 * z ** 3 + 3 * z) / (96 * n ** 2)


def _mean_interval(values):
    """The mean and its 95 % confidence interval (t interval)."""
    mean = statistics.fmean(values)
    if len(values) < 2:
        return mean, mean, mean
    half = _t_quantile_975(len(values) - 1) * statistics.stdev(values) / math.sqrt(len(values))
    return mean, mean - half, mean + half


def _ratio_interval(pairs, measure):
    """The geometric mean of the paired ratios shell / floor with its 95 %
    interval, from the t interval of the mean log ratio."""
    logs = [math.log(measure(pair[SHELL]) / measure(pair[FLOOR])) for pair in pairs]
    return tuple(math.exp(value) for value in _mean_interval(logs))


def _difference_interval(pairs, measure):
    return _mean_interval([measure(pair[SHELL]) - measure(pair[FLOOR]) for pair in pairs])


def _pss_by_process(starts):
    names = sorted({name for start in starts for name in start.processes_kib})
    return {name: statistics.median(start.processes_kib.get(name, 0) / KIB_PER_MIB for start in starts)
            for name in names}


def summarise(pairs):
    load = _compare(pairs, lambda start: start.load_s, RATIO)
    load["paired_ratio_mean_ci95"] = _ratio_interval(pairs, lambda start: start.load_s)
    pss = _compare(pairs, lambda start: start.pss_mib, DIFFERENCE)
    pss["paired_difference_mean_ci95"] = _difference_interval(pairs, lambda start: start.pss_mib)
    return {
        "rounds": len(pairs),
        "load_s": {**load, "goal_ratio": TIME_RATIO_GOAL,
                   "met": load["paired_ratio_mean_ci95"][2] <= TIME_RATIO_GOAL},
        "pss_mib": {**pss, "goal_difference": PSS_DIFFERENCE_GOAL_MIB,
                    "met": pss["paired_difference_mean_ci95"][2] <= PSS_DIFFERENCE_GOAL_MIB},
        "pss_anon_shmem_mib": _compare(pairs, lambda start: start.pss_anon_shmem_mib, DIFFERENCE),
        "pss_by_process_mib": {program: _pss_by_process([pair[program] for pair in pairs]) for program in PROGRAMS},
    }


def print_summary(summary):
    load, pss, anon = summary["load_s"], summary["pss_mib"], summary["pss_anon_shmem_mib"]
    verdict = {True: "met", False: "NOT met"}
    print(f"\nrounds: {summary['rounds']} (interleaved, alternating which starts first)")
    print(f"exec -> load       shell median {load['shell_median']:.3f} s, floor median {load['floor_median']:.3f} s,"
          f" median paired ratio {load['paired_ratio_median']:.3f}")
    ratio, low, high = load["paired_ratio_mean_ci95"]
    print(f"                   paired ratio (geometric mean) {ratio:.3f}, 95 % interval [{low:.3f}, {high:.3f}]"
          f" (goal <= {load['goal_ratio']:.2f} for the whole interval: {verdict[load['met']]})")
    print(f"PSS 2 s after load shell median {pss['shell_median']:.1f} MiB, floor median {pss['floor_median']:.1f} MiB,"
          f" median paired difference {pss['paired_difference_median']:+.1f} MiB")
    difference, low, high = pss["paired_difference_mean_ci95"]
    print(f"                   paired difference (mean) {difference:+.1f} MiB, 95 % interval [{low:+.1f}, {high:+.1f}]"
          f" (goal <= {pss['goal_difference']:.0f} MiB for the whole interval: {verdict[pss['met']]})")
    print(f"  of it anon+shmem shell median {anon['shell_median']:.1f} MiB, floor median {anon['floor_median']:.1f} MiB,"
          f" median paired difference {anon['paired_difference_median']:+.1f} MiB")
    for program, sizes in summary["pss_by_process_mib"].items():
        print(f"  {program} PSS by process (median MiB): "
              + ", ".join(f"{name} {size:.1f}" for name, size in sizes.items()))
