// Seeded random call scripts of the kind the differential tests play: the display opened once
// with the whole screen as clip window, then calls to every other entry with words over the
// screen and beyond it, small colours and styles, zoom 1 to 3, clip windows and origins that
// keep part of the screen in view, and data literals of each form (C text, length-prefixed
// text, bytes).
// The entries, their argument kinds and their order come from include/pc98gfx/entries.h.
//
//   import { randomScript } from './random_script.mjs';
//   const text = randomScript(readFileSync('include/pc98gfx/entries.h', 'utf8'), seed);

// The entry list: X(number, name, argument bytes, result, "kinds", ...) in EntryTable order.
export function entryList(header) {
  const list = [];
  for (const m of header.matchAll(/X\((\d+), (\w+), \d+, \w+, "([a-z]*)"/g))
    list.push({ number: Number(m[1]), name: m[2], kinds: m[3] });
  if (list.length === 0) throw new Error('no entries found in entries.h');
  return list;
}

// The calls that open, close or reallocate the display stay out: the script opens it once.
const left = ['open_display', 'close_display', 'alloc_buffers', 'free_buffers'];
const kept = (e) => !left.includes(e.name);

export function randomScript(header, seed, calls = 40) {
  let s = seed >>> 0;
  const next = () => {
    s = (Math.imul(s, 1103515245) + 12345) >>> 0;
    return s >>> 8;
  };
  const text = (n) => {
    let t = '';
    for (let i = 0; i < n; ++i) t += String.fromCharCode(0x20 + (next() % 95));
    return t.replace(/[\\"]/g, 'x');
  };
  const literal = () => {
    switch (next() % 3) {
    case 0:
      return `"${text(next() % 24)}"`;
    case 1:
      return `p"${text(next() % 24)}"`;
    default: {
      const bytes = [];
      for (let i = 1 + (next() % 48); i > 0; --i)
        bytes.push((next() & 0xFF).toString(16).padStart(2, '0'));
      return `{${bytes.join(' ')}}`;
    }
    }
  };
  const entries = entryList(header).filter(kept);
  const lines = [`# random script, seed ${seed}`, `open_display @ ${1 + (next() % 3)} @`,
                 'set_clip_window 0 0 639 399'];
  const word = () => String((next() % 1400) - 400);
  const special = {
    set_zoom: () => [1 + (next() % 3)],
    plot_points: () => [next() % 12, literal()],
    set_clip_window: () => [(next() % 320) - 40, (next() % 200) - 40, 320 + (next() % 400),
                            200 + (next() % 260)],
    set_origin: () => [(next() % 400) - 100, (next() % 300) - 100],
  };
  for (let i = 0; i < calls; ++i) {
    const e = entries[next() % entries.length];
    const args = special[e.name] ? special[e.name]() : [...e.kinds].map((k) => {
      if (k === 'd') return literal();
      if (k === 'o') return '@';
      if (k === 'b') return String(next() % 16);
      return word();
    });
    lines.push([e.name, ...args].join(' '));
  }
  return lines.join('\n') + '\n';
}
