#!/usr/bin/env python3
"""Tests of tables.py: the goals' verdicts on small made-up runs, the doc's blocks and figures
replaced in place, and a real run of the benchmark read as the benchmark writes it.

  python3 bench/workloads/tables_test.py [PC98GFX_WORKLOADS]    (ctest: Workloads.TablesFromARun)
"""

import json
import os
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tables  # noqa: E402

# The benchmark binary, when given as the first argument.
BINARY = sys.argv.pop(1) if __name__ == '__main__' and len(sys.argv) > 1 else None


def write(directory, name, text):
    path = os.path.join(directory, name)
    with open(path, 'w') as f:
        f.write(text)
    return path


def run_file(directory, cases):
    """A run's file with one repetition per case: {name: (seconds, calls, units)}."""
    benchmarks = [{'name': n, 'run_name': n, 'run_type': 'iteration', 'real_time': t,
                   'time_unit': 's', 'calls': c, 'units': u} for n, (t, c, u) in cases.items()]
    return write(directory, 'run.json', json.dumps({'context': {}, 'benchmarks': benchmarks}))


def counts_file(directory, cases):
    """callgrind.sh's table: {name: (calls, units, instructions)}."""
    rows = [f'| {n} | {c} | {u} | {i} | 0 | 0 | - | - |' for n, (c, u, i) in cases.items()]
    return write(directory, 'counts.txt', '\n'.join(rows) + '\n')


def goals(run_cases, count_cases):
    with tempfile.TemporaryDirectory() as d:
        t = tables.Tables(tables.Run(run_file(d, run_cases)),
                          tables.Counts(counts_file(d, count_cases)))
        return {row.split(' | ')[0].lstrip('| '): row.rsplit(' | ', 1)[1].rstrip(' |')
                for row in t.block_goals().splitlines()[2:]}


def workload(work, driver, other, engine='loop', counts=(100, 100)):
    """Times (OR, XOR) of the driver and of another engine, and their counts (driver, other)."""
    run, cg = {}, {}
    for m, d, o in zip(tables.MODES, driver, other):
        run[f'{work}/{m}/driver'] = (d, 10, 10)
        run[f'{work}/{m}/{engine}'] = (o, 10, 10)
        cg[f'{work}/{m}/driver'] = (10, 10, 10 * counts[0])
        cg[f'{work}/{m}/{engine}'] = (10, 10, 10 * counts[1])
    return run, cg


class Goals(unittest.TestCase):
    LOOP = 'every workload at or ahead of the tight loop'
    FLOOR = 'every workload within 1.5 × the write floor; the 20-glyph text within 2.5 ×'

    def test_ratio_goals_name_what_falls_short(self):
        # (goal, workload, driver times, other's times, counts driver / other, verdict)
        cases = [
            (self.LOOP, 'W4_filled_circles', (1, 1), (1, 1), (100, 100), 'yes'),
            (self.LOOP, 'W4_filled_circles', (1.1, 1), (1, 1), (90, 100), 'no: W4 (OR by time)'),
            (self.LOOP, 'W4_filled_circles', (1, 1), (1, 1), (101, 100), 'no: W4 (by count)'),
            (self.LOOP, 'W6_dots', (1, 1.3), (1, 1), (101, 100), 'no: W6 (XOR by time, by count)'),
            (self.LOOP, 'W6_dots', (2, 2), (1, 1), (200, 100), 'no: W6'),
            (self.FLOOR, 'W5_glyphs', (2.4, 2.4), (1, 1), (240, 100), 'yes'),
            (self.FLOOR, 'W4_filled_circles', (2.4, 1), (1, 1), (100, 100),
             'no: W4 (OR by time)'),
            (self.FLOOR, 'W2_rects', (1, 1), (1, 1), (151, 100), 'no: W2 (by count)'),
        ]
        for goal, work, driver, other, counts, verdict in cases:
            with self.subTest(goal=goal, work=work, driver=driver, counts=counts):
                engine = 'loop' if goal == self.LOOP else 'floor'
                run, cg = workload(work, driver, other, engine, counts)
                self.assertEqual(goals(run, cg)[goal], verdict)

    def test_one_dot_call_within_twice_the_loop(self):
        for driver, verdict in ((1.9, 'yes'), (2.1, 'no: W7')):
            with self.subTest(driver=driver):
                run, cg = workload('W7_one_dot_calls', (driver, driver), (1, 1), 'loop',
                                   (driver * 100, 100))
                self.assertEqual(goals(run, cg)['one-dot call within 2 × the tight loop'],
                                 verdict)

    def test_landed_pixels_off_against_on(self):
        # per landed pixel: on 1 s for 100 pixels; off (seconds, pixels), by time and by count
        goal = 'cost per landed pixel of a mostly off-screen primitive within 3 × the same on screen'
        for off, verdict in (((2.9, 100), 'yes'), ((0.31, 10), 'no'), ((0, 0), '-')):
            with self.subTest(off=off):
                run = {'landed/0/on': (1, 1, 100), 'landed/0/off': (off[0], 1, off[1])}
                cg = {'landed/0/on': (1, 1, 100), 'landed/0/off': (1, 1, 100)}
                self.assertEqual(goals(run, cg)[goal], verdict)

    def test_instruction_goals(self):
        far = 'far call at most 120 instructions over the typed call'
        tool = 'host tool at most 800 instructions per call'
        # (far-call instructions per primitive over the driver's 1,000, tool, typed, verdicts)
        cases = [(240, 1500, 700, 'yes', 'yes, its own; in all no: the typed call alone is 700'),
                 (242, 1601, 800, 'no', 'no'), (0, 700, 100, 'yes', 'yes, its own')]
        for added, in_all, typed, far_verdict, tool_verdict in cases:
            with self.subTest(added=added, in_all=in_all):
                cg = {'W1_lines/OR/driver': (10, 10, 10_000),
                      'W1_lines/OR/far_call': (10, 10, 10 * (1000 + added)),
                      'tool/line_abs_script': (10, 10, 10 * in_all),
                      'tool/typed': (10, 10, 10 * typed)}
                got = goals({}, cg)
                self.assertEqual((got[far], got[tool]), (far_verdict, tool_verdict))


class Doc(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        run, cg = workload('W4_filled_circles', (2e-3, 3e-3), (1e-3, 1e-3), 'floor')
        self.run, self.counts = run_file(self.dir.name, run), counts_file(self.dir.name, cg)

    def tearDown(self):
        self.dir.cleanup()

    def update(self, text):
        doc = write(self.dir.name, 'doc.md', text)
        rc = tables.main([self.run, self.counts, '--doc', doc, '--commit', 'abc1234'])
        with open(doc) as f:
            return rc, f.read()

    def test_blocks_and_figures_replaced_and_the_rest_kept(self):
        rc, text = self.update('Intro, `<!-- f:KEY -->` quoted.\n<!-- tables.py: time -->\nold table\n'
                               '<!-- tables.py: end -->\nW4 is <!-- f:t:W4_filled_circles/XOR/'
                               'driver/floor -->9.99<!-- /f --> × its floor, XOR <!-- f:r:'
                               'W4_filled_circles/XOR/driver,W4_filled_circles/OR/driver -->'
                               '1<!-- /f --> × OR.\n')
        self.assertEqual(rc, 0)
        self.assertTrue(text.startswith('Intro, `<!-- f:KEY -->` quoted.\n'
                                        '<!-- tables.py: time -->\n| Workload |'))
        self.assertNotIn('old table', text)
        self.assertIn('| W4 filled circles | XOR | 300,000 | 300,000 per unit |', text)
        self.assertTrue(text.endswith('W4 is <!-- f:t:W4_filled_circles/XOR/driver/floor -->'
                                      '3.00<!-- /f --> × its floor, XOR <!-- f:r:'
                                      'W4_filled_circles/XOR/driver,W4_filled_circles/OR/driver'
                                      ' -->1.50<!-- /f --> × OR.\n'))

    def test_unknown_figure_or_table_leaves_the_doc_as_it_was(self):
        for text in ('<!-- f:t:W9_none/OR/driver -->1<!-- /f -->\n',
                     '<!-- tables.py: nosuch -->\n<!-- tables.py: end -->\n'):
            with self.subTest(text=text):
                self.assertEqual(self.update(text), (2, text))


@unittest.skipIf(BINARY is None, 'no benchmark binary given')
class RealRun(unittest.TestCase):
    def test_the_benchmark_file_has_what_the_tables_need(self):
        with tempfile.TemporaryDirectory() as d:
            out = os.path.join(d, 'run.json')
            subprocess.run([BINARY, '--divisor=50',
                            '--benchmark_filter=^(W7_one_dot_calls/OR/(driver|floor)|'
                            'landed/0/(on|off))$', '--benchmark_repetitions=3',
                            '--benchmark_min_time=0.001', f'--benchmark_out={out}',
                            '--benchmark_out_format=json'], check=True,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            run = tables.Run(out)
            t = tables.Tables(run, tables.Counts(None))
            self.assertEqual(run.repetitions(), 3)
            self.assertEqual(run.counters['W7_one_dot_calls/OR/driver'], (2000, 2000))
            self.assertEqual(run.title('W7_one_dot_calls'), 'W7 one-dot calls')
            self.assertEqual(run.unit('W7_one_dot_calls'), 'dot')
            self.assertEqual(t.landed_name(0), 'filled circle, top rows of radius 8000')
            landed = run.counters['landed/0/off'][1]
            self.assertGreater(landed, 0)
            row = t.block_landed().splitlines()[2]
            self.assertIn(f'| {landed:,.0f} |', row)
            self.assertGreater(t.time_ratio('W7_one_dot_calls', 'OR', 'driver', 'floor'), 0)


if __name__ == '__main__':
    unittest.main()
