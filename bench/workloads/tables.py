#!/usr/bin/env python3
"""The figures and goals of docs/performance.md from one run of the side-by-side benchmark and the
instruction counts of the same build.

  build-bench/pc98gfx_workloads --benchmark_repetitions=7 \\
      --benchmark_out=run.json --benchmark_out_format=json
  sh bench/workloads/callgrind.sh build-bench/pc98gfx_workloads > counts.txt
  python3 bench/workloads/tables.py run.json counts.txt                  # every table, to stdout
  python3 bench/workloads/tables.py run.json counts.txt --doc docs/performance.md   # in place

With --doc the file's generated parts are replaced and everything else is kept: a block

  <!-- tables.py: NAME -->
  ...
  <!-- tables.py: end -->

gets table NAME (one of BLOCKS below), and a figure written as <!-- f:KEY -->1.23<!-- /f --> gets
the value of KEY (see figure()). Times are medians of the repetitions of each case (seconds per
iteration of the whole workload, over its calls and units: the counters "calls" and "units" the
benchmark gives every case); every ratio is of medians of the one run. Counts are callgrind.sh's
instructions per call of the reduced run. Nothing but the standard library is used.
"""

import argparse
import datetime
import json
import math
import os
import re
import subprocess
import sys
import textwrap

CALL_CONTENDERS = ('loop_call', 'loop_writer')
MODES = ('OR', 'XOR')
TIME_UNITS = {'s': 1.0, 'ms': 1e-3, 'us': 1e-6, 'ns': 1e-9}

# The goals, each in one place: (limit, what it bounds). The host tool's and the far call's are
# instructions per call; the others ratios or ns.
LOOP_LIMIT = 1.0            # driver / tight loop, every workload with a loop
ONE_DOT_LOOP_LIMIT = 2.0    # W7 driver / tight loop
FLOOR_LIMIT = 1.5           # driver / write floor
FLOOR_LIMITS = {'W5_glyphs': 2.5}
LANDED_LIMIT = 3.0          # off / on per landed pixel
FAR_CALL_LIMIT = 120        # instructions over the typed call
TOOL_LIMIT = 800            # instructions per line_abs call
ONE_DOT_WORK = 'W7_one_dot_calls'

# The earlier targets: ns per call or unit in the slower mode.
NS_LIMITS = (('W2_rects', 'per call', 700, 'W2 at most 0.7 µs per rectangle'),
             ('W1_lines', 'per unit', 1.5, 'W1 at most 1.5 ns per line pixel'),
             ('W4_filled_circles', 'per unit', 2, 'W4 at most 2 ns per span'),
             ('W5_glyphs', 'per unit', 15, 'W5 at most 15 ns per glyph'),
             ('W6_dots', 'per unit', 2, 'W6 at most 2 ns per dot'))


class Missing(Exception):
    pass


def num(v):
    """Three significant figures; thousands grouped: 0.948, 1.10, 24.3, 602, 1,910."""
    if v is None:
        return '-'
    if v == 0:
        return '0'
    a = abs(v)
    if a >= 999.5:
        return f'{v:,.0f}'
    decimals = max(0, 2 - int(math.floor(math.log10(a))))
    s = f'{v:.{decimals}f}'
    if float(s) != 0 and abs(float(s)) >= 999.5:  # 999.7 rounds up to four figures
        return f'{v:,.0f}'
    return s


def limit(v):
    """A goal's limit as written: 1.5, 2, 120."""
    return f'{v:g}'


def count(v):
    return '-' if v is None else f'{v:,.0f}'


def ratio(a, b):
    return None if a is None or b is None or b <= 0 else a / b


def pair(values, fmt=num):
    """'a / b' for the two modes, one figure where they are the same."""
    texts = [fmt(v) for v in values]
    return texts[0] if len(set(texts)) == 1 else ' / '.join(texts)


class Run:
    """One run's file (--benchmark_out, JSON): per case its repetitions' times per iteration."""

    def __init__(self, path):
        with open(path) as f:
            data = json.load(f)
        self.context = data.get('context', {})
        self.mtime = os.path.getmtime(path)
        self.times, self.counters, self.order = {}, {}, []
        for b in data.get('benchmarks', []):
            if b.get('run_type') != 'iteration' or b.get('error_occurred'):
                continue
            name = b['run_name']
            if name not in self.times:
                self.times[name] = []
                self.order.append(name)
            self.times[name].append(b['real_time'] * TIME_UNITS[b['time_unit']])
            self.counters[name] = (b.get('calls'), b.get('units'))

    def median(self, name):
        v = sorted(self.times.get(name, []))
        if not v:
            return None
        n = len(v)
        return v[n // 2] if n % 2 else (v[n // 2 - 1] + v[n // 2]) / 2

    def ns(self, name, per='call'):
        """Median ns per call (or per unit) of a case."""
        t = self.median(name)
        calls, units = self.counters.get(name, (None, None))
        d = calls if per == 'call' else units
        return None if t is None or not d else t * 1e9 / d

    def repetitions(self):
        return min((len(v) for v in self.times.values()), default=0)

    def title(self, work):
        return self.context.get('title/' + work, work.replace('_', ' '))

    def unit(self, work):
        return self.context.get('unit/' + work, 'unit')

    def landed_name(self, i):
        return self.context.get(f'landed/{i}')


class Counts:
    """callgrind.sh's output: per case its calls, units and instructions."""

    ROW = re.compile(r'^\| (\S+) \| (\d+) \| (\d+) \| (\d+) \|')
    LEGEND = re.compile(r'^landed/(\d+): (.*)$')

    def __init__(self, path):
        self.cases, self.names = {}, {}
        if path is None:
            return
        with open(path) as f:
            for line in f:
                m = self.ROW.match(line)
                if m:
                    self.cases[m.group(1)] = tuple(int(g) for g in m.group(2, 3, 4))
                m = self.LEGEND.match(line.rstrip('\n'))
                if m:
                    self.names[int(m.group(1))] = m.group(2)

    def per(self, name, per='call'):
        if name not in self.cases:
            return None
        calls, units, instructions = self.cases[name]
        d = calls if per == 'call' else units
        return instructions / d if d else None


class Tables:
    def __init__(self, run, counts, commit=None):
        self.run, self.counts, self.commit = run, counts, commit
        self.cases = {}  # work -> mode -> engines, in the order of the run's file
        for name in list(run.order) + list(counts.cases):
            parts = name.split('/')
            if len(parts) == 3 and re.match(r'W\d', parts[0]) and parts[1] in MODES:
                engines = self.cases.setdefault(parts[0], {}).setdefault(parts[1], [])
                if parts[2] not in engines:
                    engines.append(parts[2])
        self.works = sorted(self.cases, key=lambda w: int(re.match(r'W(\d+)', w).group(1)))
        n = 0
        while f'landed/{n}/on' in run.times or f'landed/{n}/on' in counts.cases:
            n += 1
        self.landed = range(n)

    # --- figures --------------------------------------------------------------------------
    def has(self, work, engine):
        return any(engine in self.cases[work].get(m, []) for m in MODES)

    def engines(self):
        seen = []
        for w in self.works:
            for m in MODES:
                for e in self.cases[w].get(m, []):
                    if e not in seen:
                        seen.append(e)
        return seen

    def time_ratio(self, work, mode, a, b):
        return ratio(self.run.median(f'{work}/{mode}/{a}'), self.run.median(f'{work}/{mode}/{b}'))

    def count_ratio(self, work, mode, a, b):
        return ratio(self.counts.per(f'{work}/{mode}/{a}'), self.counts.per(f'{work}/{mode}/{b}'))

    def landed_ratios(self, i):
        """Off / on per landed pixel of case i: by time and by count (None if either lands
        nothing)."""
        on, off = f'landed/{i}/on', f'landed/{i}/off'
        by_time = ratio(self.run.ns(off, 'unit'), self.run.ns(on, 'unit'))
        pixels = [self.run.counters.get(n, (None, None))[1] for n in (on, off)]
        if None in pixels and on in self.counts.cases and off in self.counts.cases:
            pixels = [self.counts.cases[n][1] for n in (on, off)]  # callgrind.sh's units
        by_count = None
        if all(pixels) and on in self.counts.cases and off in self.counts.cases:
            by_count = ratio(self.counts.cases[off][2] / pixels[1],
                             self.counts.cases[on][2] / pixels[0])
        return by_time, by_count

    def landed_name(self, i):
        return self.run.landed_name(i) or self.counts.names.get(i, f'landed/{i}')

    def far_call(self):
        """Instructions a far call adds over the typed call (two far calls per primitive): the
        largest over the workloads and modes that have the far-call path, and where."""
        best = None
        for w in self.works:
            for m in MODES:
                d, f = self.counts.per(f'{w}/{m}/driver'), self.counts.per(f'{w}/{m}/far_call')
                if d is not None and f is not None and (best is None or (f - d) / 2 > best[0]):
                    best = ((f - d) / 2, f'{w.split("_")[0]} {m}')
        return best

    def tool(self):
        """Instructions per line_abs call of the host tool: in all, its own (less the typed
        calls), the typed calls."""
        t, y = self.counts.per('tool/line_abs_script'), self.counts.per('tool/typed')
        return t, None if t is None or y is None else t - y, y

    def figure(self, key):
        """A figure by key, for the <!-- f:KEY --> marks of the doc:
          t:CASE           ns per call           tu:CASE   ns per unit
          t:W/M/A/B        time of A over B      c:W/M/A/B  count of A over B
          c:CASE           instructions per call  cu:CASE  per unit
          r:CASE,CASE      time of one case over another's (medians of the whole workload)
          rc:CASE,CASE     instructions of one case over another's, per call
          landed:I:t | landed:I:c                off / on per landed pixel of case I
          far | tool | tool-own | tool-typed     instructions per call
          tool/typed                            time of the tool over the typed calls"""
        kind, _, rest = key.partition(':')
        parts = rest.split('/')
        v = None
        if kind in ('t', 'tu', 'c', 'cu') and len(parts) == 4:
            w, m, a, b = parts
            v = self.time_ratio(w, m, a, b) if kind[0] == 't' else self.count_ratio(w, m, a, b)
        elif kind in ('t', 'tu'):
            v = self.run.ns(rest, 'call' if kind == 't' else 'unit')
        elif kind in ('c', 'cu'):
            v = self.counts.per(rest, 'call' if kind == 'c' else 'unit')
            if v is not None and kind == 'c' and v >= 10:  # whole instructions per call
                return f'{v:,.0f}'
        elif kind in ('r', 'rc') and rest.count(',') == 1:
            a, b = rest.split(',')
            v = (ratio(self.run.median(a), self.run.median(b)) if kind == 'r' else
                 ratio(self.counts.per(a), self.counts.per(b)))
        elif kind == 'landed':
            i, _, by = rest.partition(':')
            v = self.landed_ratios(int(i))[0 if by == 't' else 1]
        elif key == 'far':
            v = (self.far_call() or (None,))[0]
            return count(v) if v is not None else self._missing(key)
        elif key in ('tool', 'tool-own', 'tool-typed'):
            v = self.tool()[('tool', 'tool-own', 'tool-typed').index(key)]
            return count(v) if v is not None else self._missing(key)
        elif key == 'tool/typed':
            v = ratio(self.run.median('tool/line_abs_script'), self.run.median('tool/typed'))
        if v is None:
            return self._missing(key)
        return num(v)

    @staticmethod
    def _missing(key):
        raise Missing(f'no figure "{key}" in this run')

    # --- tables -----------------------------------------------------------------------------
    def block_run(self):
        ctx = self.run.context
        start = None
        try:
            start = datetime.datetime.fromisoformat(ctx['date']).astimezone(datetime.timezone.utc)
        except (KeyError, ValueError):
            pass
        when = f'{start:%H:%M} UTC, {start.day} {start:%B %Y}' if start else 'at an unknown time'
        took = ''
        if start:
            minutes = (self.run.mtime - start.timestamp()) / 60
            if 0 < minutes < 600:
                took = f' It took {minutes:.1f} minutes.'
        load = ctx.get('load_avg') or []
        at = f'built at commit {self.commit}, ' if self.commit else ''
        return textwrap.fill(f'One run of `pc98gfx_workloads` ({at}{when}): {self.run.repetitions()} '
                f'repetitions of every case, the repetitions of all cases interleaved in a random '
                f'order; {ctx.get("num_cpus", "?")} cores at {ctx.get("mhz_per_cpu", "?")} MHz, '
                f'load average {num(load[0]) if load else "?"} at the start.{took} Times are '
                f'medians in ns; every ratio is of medians of this one run. The instruction '
                f'counts are those of `bench/workloads/callgrind.sh` on the same build.', 100)

    def block_time(self):
        others = [e for e in ('floor', 'loop') if any(self.has(w, e) for w in self.works)]
        # The call contenders (W7's loop with a call per dot) are shown as the driver over them.
        calls = [e for e in CALL_CONTENDERS if any(self.has(w, e) for w in self.works)]
        peers = [e for e in self.engines()
                 if e not in ('driver', 'floor', 'loop', 'far_call') + CALL_CONTENDERS]
        head = (['Workload', 'Mode', 'driver ns/call', 'ns per unit'] +
                [f'{p} / driver' for p in peers] + [f'driver / {o}' for o in others] +
                (['loop / floor'] if others == ['floor', 'loop'] else []) +
                [f'driver / {c}' for c in calls] + ['XOR / OR'])
        rows = []
        for w in self.works:
            for m in MODES:
                d = f'{w}/{m}/driver'
                r = [self.run.title(w), m, num(self.run.ns(d)),
                     f'{num(self.run.ns(d, "unit"))} per {self.run.unit(w)}']
                r += [num(self.time_ratio(w, m, p, 'driver')) for p in peers]
                r += [num(self.time_ratio(w, m, 'driver', o)) for o in others]
                if others == ['floor', 'loop']:
                    r.append(num(self.time_ratio(w, m, 'loop', 'floor')))
                r += [num(self.time_ratio(w, m, 'driver', c)) for c in calls]
                r.append(num(ratio(self.run.median(f'{w}/XOR/driver'),
                                   self.run.median(f'{w}/OR/driver'))) if m == 'XOR' else '')
                rows.append(r)
        return table(head, rows)

    def block_far(self):
        rows = []
        for w in self.works:
            if not self.has(w, 'far_call'):
                continue
            for m in MODES:
                d, f = self.run.ns(f'{w}/{m}/driver'), self.run.ns(f'{w}/{m}/far_call')
                added = None if d is None or f is None else (f - d) / 2
                rows.append([self.run.title(w), m, num(d), num(f), num(added)])
        return table(['Workload', 'Mode', 'typed ns/call', 'far-call ns/call',
                      'added ns per far call'], rows)

    def block_tool(self):
        t, y = self.run.median('tool/line_abs_script'), self.run.median('tool/typed')
        calls = self.run.counters.get('tool/typed', (None, None))[0]
        n = f'{calls:,.0f}' if calls else 'the'
        ms = lambda v: '-' if v is None else num(v * 1e3)
        fill = lambda m, e: self.run.median(f'W3_full_fills/{m}/{e}')
        return textwrap.fill(f'Host tool, {n} `line_abs` calls parsed and run: tool {ms(t)} ms, typed {ms(y)} '
                f'ms, tool / typed {num(ratio(t, y))}. Memory floor of W3: XOR loop / `memset` '
                f'{num(ratio(fill("XOR", "floor"), fill("OR", "floor")))}; cairo / `memset` '
                f'{num(ratio(fill("OR", "cairo"), fill("OR", "floor")))} (OR).', 100)

    def block_landed(self):
        rows = []
        for i in self.landed:
            on, off = f'landed/{i}/on', f'landed/{i}/off'
            pon, poff = (self.run.counters.get(n, (None, None))[1] for n in (on, off))
            by_time = self.landed_ratios(i)[0]
            rows.append([self.landed_name(i), num(self.run.ns(on)), count(pon),
                         num(self.run.ns(on, 'unit')) if pon else '-', num(self.run.ns(off)),
                         count(poff), num(self.run.ns(off, 'unit')) if poff else '-',
                         'nothing lands' if poff == 0 else num(by_time)])
        return table(['Primitive', 'on: ns per call', 'landed', 'per landed pixel',
                      'off: ns per call', 'landed', 'per landed pixel',
                      'off / on per landed pixel'], rows)

    def block_counts(self):
        engines = self.engines()
        contenders = [e for e in ('floor', 'loop') if e in engines]
        ratios = [('driver', e) for e in contenders]
        if contenders == ['floor', 'loop']:
            ratios.insert(1, ('loop', 'floor'))
        others = [e for e in engines if e not in ('driver', 'floor', 'loop')]
        shown = contenders + ['|'] + others  # '|': the ratios go here
        names = {'floor': 'write floor'}
        head = ['Workload, per call (per unit)', 'driver']
        for e in shown:
            head += [f'{a} / {b}' for a, b in ratios] if e == '|' else [names.get(e, e)]
        rows = []
        for w in self.works:
            def cell(e):
                per = lambda m: self.counts.per(f'{w}/{m}/{e}')
                unit = lambda m: self.counts.per(f'{w}/{m}/{e}', 'unit')
                values = [per(m) for m in MODES]
                if values[0] is None:
                    return '-'
                text = [count(v) + (f' ({num(unit(m))})' if unit(m) != v else '')
                        for v, m in zip(values, MODES)]
                return text[0] if len(set(text)) == 1 else ' / '.join(text)
            r = [self.run.title(w), cell('driver')]
            for e in shown:
                if e != '|':
                    r.append(cell(e))
                    continue
                for a, b in ratios:
                    vals = [self.count_ratio(w, m, a, b) for m in MODES]
                    r.append('-' if vals[0] is None else pair(vals, lambda v: f'{v:.2f}'))
            rows.append(r)
        return table(head, rows)

    def block_counts_landed(self):
        rows = []
        for i in self.landed:
            on, off = (self.counts.cases.get(f'landed/{i}/{s}') for s in ('on', 'off'))
            poff = self.run.counters.get(f'landed/{i}/off', (None, None))[1]
            by_count = self.landed_ratios(i)[1]
            rows.append([self.landed_name(i), count(on and on[2]), count(off and off[2]),
                         'nothing lands' if poff == 0 else num(by_count)])
        return table(['Primitive', 'on the screen', 'mostly off it',
                      'off / on per landed pixel'], rows)

    def block_goals(self):
        rows = []
        loop_works = [w for w in self.works if self.has(w, 'loop')]
        row = self.goal_ratio_row('every workload at or ahead of the tight loop', loop_works,
                                  'driver', 'loop', lambda w: LOOP_LIMIT)
        without = [w.split('_')[0] for w in self.works if w not in loop_works]
        if without:  # their write floor is the loop of their writes (memset for a full fill)
            row[1] += f' ({", ".join(without)}: no loop beside the write floor)'
        rows.append(row)
        rows.append(self.goal_ratio_row(
            f'every workload within {limit(FLOOR_LIMIT)} × the write floor; the 20-glyph text '
            f'within {limit(FLOOR_LIMITS["W5_glyphs"])} ×',
            [w for w in self.works if self.has(w, 'floor')], 'driver', 'floor',
            lambda w: FLOOR_LIMITS.get(w, FLOOR_LIMIT)))
        if ONE_DOT_WORK in loop_works:
            rows.append(self.goal_ratio_row(
                f'one-dot call within {limit(ONE_DOT_LOOP_LIMIT)} × the tight loop', [ONE_DOT_WORK],
                'driver', 'loop', lambda w: ONE_DOT_LOOP_LIMIT))
        rows.append(self.goal_landed_row())
        far = self.far_call()
        rows.append([f'far call at most {FAR_CALL_LIMIT} instructions over the typed call',
                     '-' if far is None else f'{count(far[0])} per call ({far[1]}, the largest)',
                     '-' if far is None else yes(far[0] <= FAR_CALL_LIMIT)])
        t, own, typed = self.tool()
        rows.append([f'host tool at most {TOOL_LIMIT} instructions per call',
                     '-' if t is None else
                     f'its own {count(own)} per `line_abs` call (the script parsed and run: '
                     f'{count(t)} in all, of which {count(typed)} the same call through the typed '
                     f'entry)',
                     '-' if t is None else
                     ('yes, its own' + ('' if t <= TOOL_LIMIT else f'; in all no: the typed call '
                                        f'alone is {count(typed)}')
                      if own <= TOOL_LIMIT else 'no')])
        rows.append(['pixels unchanged: every fast path keeps its differential test against the '
                     'plain form', 'the table under "What was made faster"; before the run, the '
                     'loop and the floor leave the driver\'s planes in every workload and mode '
                     '(the run stops otherwise; `Workloads.ContendersDrawAsTheDriver`)', 'yes'])
        return table(['Goal', 'This run', 'Met'], rows)

    def block_reach(self):
        """Per workload with a write floor: the driver and the tight loop against it, and the
        driver against the loop, by time (OR / XOR) and by count: where the loop itself is past a
        goal of the floor, so is any code that does the same work."""
        rows = []
        for w in self.works:
            if not self.has(w, 'floor'):
                continue
            r = [self.run.title(w)]
            for a, b in (('driver', 'floor'), ('loop', 'floor'), ('driver', 'loop')):
                tv = [self.time_ratio(w, m, a, b) for m in MODES]
                cv = [self.count_ratio(w, m, a, b) for m in MODES]
                r.append('-' if tv[0] is None and cv[0] is None else
                         f'{pair(tv)}; {pair(cv, lambda v: f"{v:.2f}") if cv[0] else "-"}')
            r.append(limit(FLOOR_LIMITS.get(w, FLOOR_LIMIT)))
            rows.append(r)
        return table(['Workload', 'driver / floor (time; count)', 'loop / floor (time; count)',
                      'driver / loop (time; count)', 'floor goal'], rows)

    def goal_ratio_row(self, goal, works, a, b, bound_of):
        """A goal that every workload's A / B be within its limit, by time in each mode and by
        count: the figures and which fall short."""
        times, counts, short = [], [], []
        for w in works:
            short_name = w.split('_')[0]
            tv = [self.time_ratio(w, m, a, b) for m in MODES]
            cv = [self.count_ratio(w, m, a, b) for m in MODES]
            times.append(f'{short_name} {pair(tv)}')
            if cv[0] is not None:
                counts.append(f'{short_name} {pair(cv, lambda v: f"{v:.2f}")}')
            over = [f'{m} by time' for m, v in zip(MODES, tv) if v is not None and v > bound_of(w)]
            if any(v is not None and v > bound_of(w) for v in cv):
                over.append('by count')
            if len(over) == 3 or (len(over) == 2 and cv[0] is None):
                short.append(short_name)
            elif over:
                short.append(f'{short_name} ({", ".join(over)})')
        figures = f'times: {", ".join(times)}' + (f'; counts: {", ".join(counts)}' if counts
                                                   else '')
        return [goal, figures, 'yes' if not short else 'no: ' + ', '.join(short)]

    def goal_landed_row(self):
        worst = {0: None, 1: None}
        for i in self.landed:
            for k, v in enumerate(self.landed_ratios(i)):
                if v is not None and (worst[k] is None or v > worst[k][0]):
                    worst[k] = (v, self.landed_name(i))
        parts = [f'at most {num(worst[k][0])} by {by} ({worst[k][1]})'
                 for k, by in ((0, 'time'), (1, 'count')) if worst[k]]
        over = [w for w in worst.values() if w and w[0] > LANDED_LIMIT]
        return [f'cost per landed pixel of a mostly off-screen primitive within '
                f'{limit(LANDED_LIMIT)} × the same on screen',
                '; '.join(parts) + '; every case of the tables above' if parts else '-',
                '-' if not parts else yes(not over)]

    def block_earlier(self):
        rows = []
        fills = 'W3_full_fills'
        for m, what, bound in (('OR', '`memset` (OR)', 1.1), ('XOR', 'the XOR loop (XOR)', 1.5)):
            v = self.time_ratio(fills, m, 'driver', 'floor')
            rows.append([f'W3 within {limit(bound)} × {what}', num(v),
                         yes_or_none(v, v is not None and v <= bound)])
        for w, per, bound, text in NS_LIMITS:
            vals = [self.run.ns(f'{w}/{m}/driver', 'call' if per == 'per call' else 'unit')
                    for m in MODES]
            worst = max((v for v in vals if v is not None), default=None)
            rows.append([text, pair(vals) + (' ns' if per == 'per call' else ''),
                         yes_or_none(worst, worst is not None and worst <= bound)])
        xo = [(w, ratio(self.run.median(f'{w}/XOR/driver'), self.run.median(f'{w}/OR/driver')))
              for w in self.works]
        high = [f'{w.split("_")[0]} ({num(v)})' for w, v in xo if v is not None and v > 1.2]
        rows.append(['XOR at most 1.2 × OR', 'all but ' + ', '.join(high) if high else 'all',
                     'no for those' if high else 'yes'])
        for peer, bound, works in (('cairo', 10, self.works), ('pixman', 2, None)):
            cases = [(w, m, self.time_ratio(w, m, peer, 'driver'))
                     for w in (works or [w for w in self.works if self.has(w, peer)])
                     for m in MODES]
            cases = [c for c in cases if c[2] is not None]
            if not cases:
                continue
            low = [f'{w.split("_")[0]} {m} ({num(v)})' for w, m, v in cases if v < bound]
            if peer == 'cairo':
                rows.append([f'at least {bound} × faster than cairo A1',
                             'all but ' + ', '.join(low) if low else 'all',
                             'no for those' if low else 'yes'])
            else:
                by_work = {}
                for w, m, v in cases:
                    by_work.setdefault(w, []).append(v)
                rows.append([f'{" and ".join(w.split("_")[0] for w in by_work)} at least '
                             f'{bound} × faster than pixman',
                             ', '.join(f'{w.split("_")[0]} {pair(v)}' for w, v in by_work.items()),
                             yes(not low)])
        added = []
        for w in self.works:
            for m in MODES:
                d, f = self.run.ns(f'{w}/{m}/driver'), self.run.ns(f'{w}/{m}/far_call')
                if d is not None and f is not None:
                    added.append((f - d) / 2)
        if added:
            rows.append(['far call at most 20 ns added per call',
                         f'{num(min(added))} to {num(max(added))} ns', yes(max(added) <= 20)])
        tt = ratio(self.run.median('tool/line_abs_script'), self.run.median('tool/typed'))
        rows.append(['host tool at most 2 × the typed calls', num(tt),
                     yes_or_none(tt, tt is not None and tt <= 2)])
        return table(['Target', 'This run', 'Met'], rows)


def yes(b):
    return 'yes' if b else 'no'


def yes_or_none(v, b):
    return '-' if v is None else yes(b)


def table(head, rows):
    lines = ['| ' + ' | '.join(head) + ' |', '|' + '---|' * len(head)]
    lines += ['| ' + ' | '.join(r) + ' |' for r in rows]
    return '\n'.join(lines)


BLOCKS = ('run', 'time', 'far', 'tool', 'landed', 'counts', 'counts-landed', 'goals', 'reach',
          'earlier')


def render(tables, name):
    return getattr(tables, 'block_' + name.replace('-', '_'))()


BLOCK = re.compile(r'(<!-- tables\.py: ([\w-]+) -->\n)(.*?)(<!-- tables\.py: end -->)', re.S)
# A mark quoted in code (`<!-- f:KEY -->`) is text about the marks, not one.
FIGURE = re.compile(r'(?<!`)(<!-- f:(\S+) -->)(.*?)(<!-- /f -->)', re.S)


def update(text, tables):
    """The text with every block and figure of this run in place; raises Missing or KeyError for
    a figure or block this run does not have."""
    def block(m):
        if m.group(2) not in BLOCKS:
            raise KeyError(f'no table "{m.group(2)}" (tables: {", ".join(BLOCKS)})')
        return m.group(1) + render(tables, m.group(2)) + '\n' + m.group(4)
    text = BLOCK.sub(block, text)
    return FIGURE.sub(lambda m: m.group(1) + tables.figure(m.group(2)) + m.group(4), text)


def git_commit():
    here = os.path.dirname(os.path.abspath(__file__))
    try:
        return subprocess.run(['git', '-C', here, 'rev-parse', '--short', 'HEAD'],
                              capture_output=True, text=True, check=True).stdout.strip()
    except (OSError, subprocess.CalledProcessError):
        return None


def main(argv):
    p = argparse.ArgumentParser(description=__doc__.split('\n\n')[0],
                                formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument('run', help='the run\'s file (--benchmark_out=FILE --benchmark_out_format=json)')
    p.add_argument('counts', nargs='?', help='the output of bench/workloads/callgrind.sh')
    p.add_argument('--doc', help='a Markdown file whose blocks and figures are replaced in place')
    p.add_argument('--commit', help='the commit the binary was built from (default: git HEAD)')
    a = p.parse_args(argv)
    tables = Tables(Run(a.run), Counts(a.counts), a.commit or git_commit())
    try:
        if a.doc:
            with open(a.doc) as f:
                text = f.read()
            new = update(text, tables)
            if new != text:
                with open(a.doc, 'w') as f:
                    f.write(new)
        else:
            for name in BLOCKS:
                sys.stdout.write(f'<!-- tables.py: {name} -->\n{render(tables, name)}\n'
                                 f'<!-- tables.py: end -->\n\n')
    except (Missing, KeyError) as e:
        print(f'tables.py: {e.args[0]}', file=sys.stderr)
        return 2
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
