// The page's worker: runs the programs of the WebAssembly module
// (tunepack.js, tunepack.wasm) off the page's thread. The module is
// compiled once; every run gets a fresh instance with its own file system
// in memory, so that nothing one run left (memory that ran out, a program
// that ended) reaches the next.
//
// Message in:  {id, program, args, files: [{path, bytes}], outputs: [path]}
// Message out: {id, status, stdout, stderr, files: {path: bytes or null}}
//              or {id, failure: text} when the module itself failed;
//              {ready: true} or {ready: false, failure} once at the start.
'use strict';

// Bytes that arrive one at a time (the module's standard output and error).
class ByteSink {
  constructor() { this.bytes = new Uint8Array(4096); this.length = 0; }
  push(b) {
    if (this.length === this.bytes.length) {
      const more = new Uint8Array(this.bytes.length * 2);
      more.set(this.bytes);
      this.bytes = more;
    }
    this.bytes[this.length++] = b;
  }
  take() { return this.bytes.slice(0, this.length); }
}

async function wasmbytes() {
  // The page in one file carries the module in base64 (singlefile.js).
  if (typeof self.tunepackWasmBase64 === 'string') {
    const text = atob(self.tunepackWasmBase64);
    const bytes = new Uint8Array(text.length);
    for (let i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i);
    return bytes;
  }
  const response = await fetch('tunepack.wasm');
  if (!response.ok) throw new Error('cannot load tunepack.wasm: ' + response.status + ' ' + response.statusText);
  return response.arrayBuffer();
}

const compiled = (async () => {
  if (typeof self.createTunepack !== 'function') importScripts('tunepack.js');
  return WebAssembly.compile(await wasmbytes());
})();

function makedirs(FS, path) {
  const parts = path.split('/').slice(0, -1);
  let at = '';
  for (const part of parts) {
    at = at ? at + '/' + part : part;
    if (!FS.analyzePath(at).exists) FS.mkdir(at);
  }
}

async function run(request) {
  const module = await compiled;
  const stdout = new ByteSink(), stderr = new ByteSink();
  const instance = await self.createTunepack({
    instantiateWasm(imports, receive) {
      WebAssembly.instantiate(module, imports).then((created) => receive(created, module));
      return {};
    },
    stdin: () => null,
    stdout: (b) => { if (b !== null) stdout.push(b & 0xff); },
    stderr: (b) => { if (b !== null) stderr.push(b & 0xff); },
    print: () => {},
    printErr: () => {},
  });
  const FS = instance.FS;
  FS.mkdir('/work');
  FS.chdir('/work');
  for (const file of request.files) {
    makedirs(FS, file.path);
    FS.writeFile(file.path, file.bytes);
  }
  const status = instance.callMain([request.program, ...request.args]);
  const files = {};
  for (const path of request.outputs) files[path] = FS.analyzePath(path).exists ? FS.readFile(path) : null;
  return { status, stdout: stdout.take(), stderr: stderr.take(), files };
}

compiled.then(() => postMessage({ ready: true }), (e) => postMessage({ ready: false, failure: String(e) }));

self.onmessage = async (event) => {
  const request = event.data;
  try {
    const result = await run(request);
    const transfer = [result.stdout.buffer, result.stderr.buffer];
    for (const bytes of Object.values(result.files)) if (bytes) transfer.push(bytes.buffer);
    postMessage({ id: request.id, ...result }, transfer);
  } catch (e) {
    postMessage({ id: request.id, failure: String(e && e.message ? e.message : e) });
  }
};
