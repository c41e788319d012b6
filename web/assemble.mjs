// Puts the playground's static site together after the wasm build:
//
//   node web/assemble.mjs ROOT SITE SINGLE_JS
//
// SITE/examples.js            the examples menu, generated from ROOT/examples/*.calls (demo first)
// SITE/index.html, .css, .js  the page, copied from ROOT/web
// SITE/playground.html        the page in one file: styles, examples, the single-file wasm
//                             build SINGLE_JS and the page script inlined, for opening from disk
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
for (const f of ['index.html', 'playground.css', 'playground.js']) {
  copyFileSync(join(web, f), join(site, f));
}

function inlineScript(code, what) {
  if (/<\/script/i.test(code)) {
    console.error(`assemble.mjs: ${what} contains "</script" and cannot be inlined`);
    process.exit(1);
  }
  return '<script>\n' + code + '\n</script>';
}

const scripts = {
  'examples.js': examplesJs,
  'pc98gfx.js': readFileSync(singleJs, 'utf8'),
  'playground.js': readFileSync(join(web, 'playground.js'), 'utf8'),
};
let html = readFileSync(join(web, 'index.html'), 'utf8');
html = html.replace('<link rel="stylesheet" href="playground.css">', () =>
  '<style>\n' + readFileSync(join(web, 'playground.css'), 'utf8') + '</style>');
for (const [file, code] of Object.entries(scripts)) {
  const tag = `<script src="${file}"></script>`;
  if (!html.includes(tag)) {
    console.error(`assemble.mjs: index.html has no ${tag}`);
    process.exit(1);
  }
  html = html.replace(tag, () => inlineScript(code, file));
}
writeFileSync(join(site, 'playground.html'), html);
console.log(`assemble.mjs: ${examples.length} examples: ${names.join(' ')}`);
