# SPDX-License-Identifier: MIT
"""Medians, spreads and the printed table."""
import statistics


def median(values):
    return statistics.median(values) if values else float("nan")


def spread(values):
    return (min(values), max(values)) if values else (float("nan"), float("nan"))


def _fmt(value, digits):
    if value != value:  # NaN
        return "-"
    if digits == 0:
        return "{:,}".format(int(round(value)))
    return "{:,.{}f}".format(value, digits)


def summary(values, digits):
    """'median [min-max]' of a list, or '-' for none."""
    if not values:
        return "-"
    lo, hi = spread(values)
    if lo == hi:
        return _fmt(median(values), digits)
    return "%s [%s-%s]" % (_fmt(median(values), digits), _fmt(lo, digits), _fmt(hi, digits))


def ratio(ours, peer):
    if not ours or not peer or median(peer) == 0:
        return "-"
    return "%.2f" % (median(ours) / median(peer))


class Table:
    def __init__(self):
        self.rows = []
        self.failures = []

    def fail(self, text):
        """A program that did not do what the run expects (the run goes on)."""
        self.failures.append(text)
        print("  FAILED: " + text, flush=True)

    def add(self, figure, unit, ours, peer, peer_name, digits=2, ratio_text=None):
        self.rows.append((figure, unit, summary(ours, digits),
                          summary(peer, digits) if isinstance(peer, list) else peer,
                          peer_name, ratio_text if ratio_text is not None else
                          (ratio(ours, peer) if isinstance(peer, list) else "-")))
        print("  %s (%s): ours %s, %s %s, ratio %s" % (self.rows[-1][0], unit, self.rows[-1][2],
                                                      peer_name, self.rows[-1][3], self.rows[-1][5]),
              flush=True)

    def print(self):
        print_rows(("figure", "unit", "ours: median [min-max]", "peer: median [min-max]", "peer", "ours/peer"),
                   self.rows, self.failures)


class LimitTable(Table):
    """Each figure now beside its limit (or a peer), with the command that measured them."""

    def add(self, figure, unit, now, limit, how, digits=2):
        self.rows.append((figure, unit, summary(now, digits), summary(limit, digits), ratio(now, limit), how))
        print("  %s (%s): now %s, limit %s, ratio %s" % self.rows[-1][:5], flush=True)

    def print(self):
        print_rows(("figure", "unit", "now: median [min-max]", "limit: median [min-max]", "now/limit",
                    "measured by"), self.rows, self.failures)


def print_rows(head, rows, failures):
    widths = [max(len(str(r[i])) for r in rows + [head]) for i in range(len(head))]
    line = lambda r: "  ".join(str(c).ljust(w) for c, w in zip(r, widths)).rstrip()
    print()
    print(line(head))
    print("  ".join("-" * w for w in widths))
    for r in rows:
        print(line(r))
    for failure in failures:
        print("FAILED: " + failure)
