// Writes the page as one file (node singlefile.js DIR OUT): index.html of
// DIR with its style, its script, the worker and the module inside it, the
// .wasm as base64. It opens from file:// as well, where a browser loads no
// worker script and no .wasm beside the page.
'use strict';
const fs = require('fs');
const path = require('path');

const [dir, out] = process.argv.slice(2);
const read = (name) => fs.readFileSync(path.join(dir, name), 'utf8');

// Text placed inside <script> or <style> must not end it early.
function inside(tag, text, name) {
  if (text.toLowerCase().includes('</' + tag)) throw new Error(name + ' holds </' + tag + ' and cannot be put inside the page');
  return text;
}

const wasm = fs.readFileSync(path.join(dir, 'tunepack.wasm')).toString('base64');
const workersource = 'self.tunepackWasmBase64 = "' + wasm + '";\n' + read('tunepack.js') + '\n' + read('worker.js');
let page = read('index.html');
const replace = (what, by) => {
  if (!page.includes(what)) throw new Error('index.html has no ' + what);
  page = page.replace(what, () => by);
};
replace('<link rel="stylesheet" href="style.css">', '<style>\n' + inside('style', read('style.css'), 'style.css') + '</style>');
replace('<script src="app.js"></script>',
  '<script type="text/plain" id="tunepack-worker">\n' + inside('script', workersource, 'the worker') + '</script>\n' +
  '<script>\n' + inside('script', read('app.js'), 'app.js') + '</script>');
fs.writeFileSync(path.join(dir, out), page);
