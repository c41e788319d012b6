// Puts the playground's static site together after the wasm build:
//
//   node web/assemble.mjs ROOT SITE SINGLE_JS
//
// SITE/examples.js            the examples menu, generated from ROOT/examples/*.calls (demo first)
// SITE/index.html, .css, .js  the page and its worker, copied from ROOT/web
// SITE/playground.html        the page in one file, for opening from disk: styles, examples and
//                             the page script inlined, and the worker's code (the single-file
//                             wasm build SINGLE_JS, then worker.js) in a text element from which
//                             the page starts its worker
import { readFileSync, readdirSync, writeFileSync, copyFileSync } from 'node:fs';
import { join } from 'node:path';

const [root, site, singleJs] = process.argv.slice(2);
if (!root || !site || !singleJs) {
  console.error('usage: node web/assemble.mjs ROOT SITE SINGLE_JS');
  process.exit(2);
}

// The menu title of an example: its first comment line up to a colon or the closing full stop.
function title(text) {
  const first = text.split('\n', 1)[0];
  if (!first.startsWith('#')) return '';
  return first.replace(/^#\s*/, '').replace(/[:.].*$/, '').trim();
}

const dir = join(root, 'examples');
const names = readdirSync(dir).filter((n) => n.endsWith('.calls')).sort();
names.sort((a, b) => (b === 'demo.calls') - (a === 'demo.calls'));
const examples = names.map((name) => {
  const text = readFileSync(join(dir, name), 'utf8');
  return { name, title: title(text), text };
});
if (examples.length === 0) {
  console.error(`assemble.mjs: no examples in ${dir}`);
  process.exit(1);
}

// JSON inside a <script> element: "</" would end the element early.
const examplesJs =
  '// Generated from examples/*.calls by web/assemble.mjs. Do not edit.\n' +
  'window.PC98_EXAMPLES = ' + JSON.stringify(examples, null, 1).replace(/<\//g, '<\\/') + ';\n';
writeFileSync(join(site, 'examples.js'), examplesJs);

const web = join(root, 'web');
for (const f of ['index.html', 'playground.css', 'playground.js', 'worker.js']) {
  copyFileSync(join(web, f), join(site, f));
}

// Code inside a <script> element must not end it ("</script") nor open an HTML comment ("<!--"),
// in which a "<script" would change where the element ends.
function inlineScript(code, what, attributes = '') {
  if (/<\/script|<!--/i.test(code)) {
    console.error(`assemble.mjs: ${what} contains "</script" or "<!--" and cannot be inlined`);
    process.exit(1);
  }
  return `<script${attributes}>\n` + code + '\n</script>';
}

const workerCode = readFileSync(singleJs, 'utf8') + '\n' +
                   readFileSync(join(web, 'worker.js'), 'utf8');
// Each <script src> of index.html and the elements that take its place.
const inlined = {
  'examples.js': inlineScript(examplesJs, 'examples.js'),
  'playground.js': inlineScript(workerCode, 'the worker', ' type="text/plain" id="worker-source"') +
                   '\n' + inlineScript(readFileSync(join(web, 'playground.js'), 'utf8'),
                                        'playground.js'),
};
let html = readFileSync(join(web, 'index.html'), 'utf8');
html = html.replace('<link rel="stylesheet" href="playground.css">', () =>
  '<style>\n' + readFileSync(join(web, 'playground.css'), 'utf8') + '</style>');
for (const [file, elements] of Object.entries(inlined)) {
  const tag = `<script src="${file}"></script>`;
  if (!html.includes(tag)) {
    console.error(`assemble.mjs: index.html has no ${tag}`);
    process.exit(1);
  }
  html = html.replace(tag, () => elements);
}
writeFileSync(join(site, 'playground.html'), html);
console.log(`assemble.mjs: ${examples.length} examples: ${names.join(' ')}`);
