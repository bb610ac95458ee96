// The page: MIDI files in, a KORG i3 song file out, all in this browser.
// The programs run in a worker (worker.js); this script is the page's
// controls and window.tunepack, the interface for scripts:
//
//   await window.tunepack.ready;
//   const r = await window.tunepack.convert([{name: 'a.mid', bytes}], {continue: false, name: 'My Song'});
//   // r: {status, messages, song, report}, as from
//   // tunepack -q --report=json -o out.sng [--continue] [--name NAME] FILE...
'use strict';

(() => {
  const maxfiles = 10;            // a song file holds ten songs
  const drawnotes = 5000;         // a song with more notes is drawn when asked
  const songfile = 'out.sng';

  // --- the worker -----------------------------------------------------
  const inline = document.getElementById('tunepack-worker');
  const worker = inline
    ? new Worker(URL.createObjectURL(new Blob([inline.textContent], { type: 'text/javascript' })))
    : new Worker('worker.js');
  const waiting = new Map();
  let nextid = 1;
  let readyresolve, readyreject;
  const ready = new Promise((resolve, reject) => { readyresolve = resolve; readyreject = reject; });
  worker.onmessage = (event) => {
    const m = event.data;
    if (m.ready === true) return readyresolve();
    if (m.ready === false) return readyreject(new Error(m.failure));
    const w = waiting.get(m.id);
    waiting.delete(m.id);
    if (m.failure !== undefined) w.reject(new Error(m.failure));
    else w.resolve(m);
  };
  worker.onerror = (event) => readyreject(new Error(event.message || 'the worker could not start'));

  // Runs a program of the module: `files` [{path, bytes}] are there before,
  // `outputs` are the paths read afterwards.
  function run(program, args, files, outputs) {
    const id = nextid++;
    return new Promise((resolve, reject) => {
      waiting.set(id, { resolve, reject });
      worker.postMessage({ id, program, args, files, outputs });
    });
  }

  const utf8 = new TextDecoder('utf-8');

  // Each input under its own name, as in a folder; a name given twice is
  // put into a folder of its own ("2/song.mid"), as two files of one name
  // would have to be on a disk.
  function paths(files) {
    const seen = new Map();
    return files.map((f) => {
      const n = (seen.get(f.name) || 0) + 1;
      seen.set(f.name, n);
      return n === 1 ? f.name : n + '/' + f.name;
    });
  }

  async function convert(files, options = {}) {
    await ready;
    const names = paths(files);
    const args = ['-q', '--report=json', '-o', songfile];
    if (options.continue) args.push('--continue');
    if (options.name !== undefined && options.name !== null) args.push('--name', String(options.name));
    args.push('--', ...names);
    const r = await run('tunepack', args, files.map((f, i) => ({ path: names[i], bytes: f.bytes })), [songfile]);
    const report = utf8.decode(r.stdout);
    return {
      status: r.status,
      messages: utf8.decode(r.stderr),
      song: r.files[songfile],
      report: report.trim() ? JSON.parse(report) : null,
    };
  }

  // Song `number` of a song file (its bytes, the name it has) as sngdump's
  // piano roll (SVG text).
  async function picture(song, number, name = songfile) {
    const r = await run('sngdump', ['--svg', '--song', String(number), '--', name], [{ path: name, bytes: song }], []);
    if (r.status > 1) throw new Error(utf8.decode(r.stderr));
    return r.stdout;
  }

  // Song `number` of a song file back as a MIDI file (sng2mid).
  async function midi(song, number, name = songfile) {
    const target = name === 'song.mid' ? 'song-0.mid' : 'song.mid';
    const r = await run('sng2mid', ['--song', String(number), '--', name, target], [{ path: name, bytes: song }], [target]);
    if (!r.files[target]) throw new Error(utf8.decode(r.stderr));
    return r.files[target];
  }

  // The song file on a blank 720 KB floppy disk image (sngdisk), under
  // its DOS name.
  async function diskimage(song, name = songfile) {
    const blank = await run('sngdisk', ['new', 'disk.img'], [], ['disk.img']);
    if (blank.status !== 0) throw new Error(utf8.decode(blank.stderr));
    const r = await run('sngdisk', ['add', 'disk.img', '--', name],
      [{ path: 'disk.img', bytes: blank.files['disk.img'] }, { path: name, bytes: song }], ['disk.img']);
    if (r.status !== 0) throw new Error(utf8.decode(r.stderr));
    return r.files['disk.img'];
  }

  window.tunepack = { ready, convert, picture, midi, diskimage };

  // --- the page's controls --------------------------------------------
  const $ = (id) => document.getElementById(id);
  const chosen = [];  // [{name, bytes}] in song order
  const urls = [];    // object URLs of the last result, let go with it

  function element(tag, props = {}, ...children) {
    const e = document.createElement(tag);
    for (const [k, v] of Object.entries(props)) {
      if (k === 'class') e.className = v;
      else if (k.startsWith('on')) e.addEventListener(k.slice(2), v);
      else if (k in e && typeof v !== 'string') e[k] = v;
      else e.setAttribute(k, v);
    }
    for (const c of children) e.append(c);
    return e;
  }

  function kilobytes(n) { return n < 1024 ? n + ' bytes' : (n / 1024).toFixed(n < 10240 ? 1 : 0) + ' KB'; }

  function showfiles(focus) {
    const list = $('file-list');
    list.replaceChildren();
    chosen.forEach((f, i) => {
      const up = element('button', { type: 'button', 'aria-label': 'Move ' + f.name + ' up', disabled: i === 0,
        onclick: () => { [chosen[i - 1], chosen[i]] = [chosen[i], chosen[i - 1]]; showfiles('up-' + (i - 1)); } }, '↑');
      up.id = 'up-' + i;
      const down = element('button', { type: 'button', 'aria-label': 'Move ' + f.name + ' down', disabled: i === chosen.length - 1,
        onclick: () => { [chosen[i + 1], chosen[i]] = [chosen[i], chosen[i + 1]]; showfiles('down-' + (i + 1)); } }, '↓');
      down.id = 'down-' + i;
      const remove = element('button', { type: 'button', 'aria-label': 'Remove ' + f.name,
        onclick: () => { chosen.splice(i, 1); showfiles(chosen.length ? 'remove-' + Math.min(i, chosen.length - 1) : 'file-input'); } }, '✕');
      remove.id = 'remove-' + i;
      list.append(element('li', {},
        element('span', { class: 'song' }, 'song ' + i),
        element('span', { class: 'name' }, f.name),
        element('span', { class: 'size' }, kilobytes(f.bytes.length)),
        element('span', { class: 'buttons' }, up, down, remove)));
    });
    $('file-count').textContent = chosen.length
      ? chosen.length + (chosen.length === 1 ? ' MIDI file' : ' MIDI files') + ' (at most ' + maxfiles + ')'
      : 'No MIDI file chosen yet.';
    $('convert').disabled = chosen.length === 0;
    if (focus && $(focus) && !$(focus).disabled) $(focus).focus();
  }

  async function addfiles(list) {
    const added = [];
    for (const file of list) added.push({ name: file.name, bytes: new Uint8Array(await file.arrayBuffer()) });
    $('file-message').textContent = '';
    const room = maxfiles - chosen.length;
    if (added.length > room) {
      // What the program says to more than ten files (it reads none of them).
      const r = await convert([...chosen, ...added], {});
      $('file-message').textContent = r.messages;
    }
    chosen.push(...added.slice(0, Math.max(room, 0)));
    showfiles();
  }

  function download(bytes, name, type, label) {
    const url = URL.createObjectURL(new Blob([bytes], { type }));
    urls.push(url);
    return element('a', { href: url, download: name, class: 'download' }, label);
  }

  // A button that makes a file when pressed, then stands aside for the
  // link that downloads it; `where` shows what went wrong.
  function makeondemand(label, make, name, type, linklabel, where) {
    const button = element('button', { type: 'button', class: 'make' }, label);
    button.addEventListener('click', async () => {
      button.disabled = true;
      try {
        const link = download(await make(), name, type, linklabel);
        button.replaceWith(link);
        link.focus();
      } catch (e) {
        button.disabled = false;
        where.append(element('p', { class: 'failure' }, String(e.message)));
      }
    });
    return button;
  }

  function stem(name) { return name.replace(/^.*\//, '').replace(/\.[^.]*$/, '') || 'song'; }

  const rows = [
    ['songs', (e) => e.slots.join(', ')],
    ['name', (e) => e.name],
    ['tempo', (e) => e.tempo + ' bpm' + (e.tempofrom !== null ? ' (from ' + e.tempofrom + ')' : '')],
    ['bars stored', (e) => e.barsstored],
    ['bars the song needs', (e) => e.barsneeded],
    ['short measures grouped', (e) => (e.grouped ? 'yes' : 'no')],
    ['continued', (e) => (e.continued ? 'yes' : 'no')],
    ['note-ons in the MIDI file', (e) => e.notes.noteons],
    ['notes stored', (e) => e.notes.stored],
    ['notes lost past the last bar', (e) => e.notes.lost],
    ['notes never stopped', (e) => e.notes.neverstopped],
    ['stray note-offs dropped', (e) => e.notes.strayoffs],
    ['not stored: system exclusive messages', (e) => e.notstored.sysex],
    ['not stored: text and lyric events', (e) => e.notstored.texts],
    ['not stored: key signatures', (e) => e.notstored.keysignatures],
    ['not stored: other meta events', (e) => e.notstored.othermeta],
    ['tempos clamped to 40..240 bpm', (e) => e.notstored.temposclamped],
    ['data values above 127 taken as 127', (e) => e.notstored.datavalues],
    ['measures rounded to sixteenth notes', (e) => e.notstored.roundedmeasures],
  ];

  async function drawinto(box, song, base, slot, name) {
    box.replaceChildren(element('p', { class: 'note' }, 'Drawing song ' + slot + '…'));
    const svg = await picture(song, slot, base + '.sng');
    const url = URL.createObjectURL(new Blob([svg], { type: 'image/svg+xml' }));
    urls.push(url);
    const img = element('img', { src: url, alt: 'Piano roll of song ' + slot + ', ' + name, class: 'roll' });
    box.replaceChildren(element('div', { class: 'scroll', tabindex: '0', role: 'region', 'aria-label': 'Piano roll of song ' + slot }, img));
  }

  function showsong(entry, song, base) {
    const table = element('table', {},
      element('caption', {}, (entry.slots.length > 1 ? 'songs ' + entry.slots.join(', ') : 'song ' + entry.slots[0]) + ': ' + entry.input));
    const body = element('tbody');
    for (const [label, value] of rows)
      body.append(element('tr', {}, element('th', { scope: 'row' }, label), element('td', {}, String(value(entry)))));
    table.append(body);
    const section = element('section', { class: 'songresult' }, table);
    for (const slot of entry.slots) {
      const box = element('div', { class: 'picture' });
      // Hear it: the song as the instrument will play it, back as a MIDI file.
      const hear = makeondemand('Hear song ' + slot + ' (as a MIDI file)', () => midi(song, slot, base + '.sng'),
        base + '-song' + slot + '.mid', 'audio/midi', 'Download song ' + slot + ' as a MIDI file', box);
      hear.classList.add('hear');
      if (entry.notes.stored <= drawnotes) {
        drawinto(box, song, base, slot, entry.name);
      } else {
        box.append(element('button', { type: 'button', onclick: () => drawinto(box, song, base, slot, entry.name) },
          'Draw the piano roll of song ' + slot + ' (' + entry.notes.stored + ' notes)'));
      }
      section.append(element('div', { class: 'slot' }, element('h3', {}, 'Song ' + slot + ': ' + entry.name), hear, box));
    }
    return section;
  }

  function showresult(files, r) {
    for (const url of urls.splice(0)) URL.revokeObjectURL(url);
    $('messages').textContent = r.messages;
    $('messages-none').hidden = r.messages !== '';
    $('status').textContent = r.song
      ? 'The song file is ready (exit status ' + r.status + ').'
      : 'No song file was written (exit status ' + r.status + ').';
    const downloads = $('downloads');
    downloads.replaceChildren();
    const songs = $('songs');
    songs.replaceChildren();
    if (!r.song) return;
    const base = files.length === 1 ? stem(files[0].name) : 'set';
    downloads.append(download(r.song, base + '.sng', 'application/octet-stream', 'Download the song file ' + base + '.sng'),
      makeondemand('Make a 720 KB disk image', () => diskimage(r.song, base + '.sng'), base + '.img',
        'application/octet-stream', 'Download the disk image ' + base + '.img', downloads));
    for (const entry of r.report || []) songs.append(showsong(entry, r.song, base));
  }

  async function convertchosen() {
    const button = $('convert');
    button.disabled = true;
    $('result').setAttribute('aria-busy', 'true');
    $('status').textContent = 'Converting…';
    const files = chosen.slice();
    const options = { continue: $('continue').checked };
    if ($('name').value !== '') options.name = $('name').value;
    try {
      const r = await convert(files, options);
      window.tunepack.last = r;
      showresult(files, r);
    } catch (e) {
      $('status').textContent = 'The converter failed: ' + e.message;
    } finally {
      $('result').removeAttribute('aria-busy');
      button.disabled = chosen.length === 0;
    }
  }

  function start() {
    $('file-input').addEventListener('change', async (event) => {
      await addfiles(event.target.files);
      event.target.value = '';
    });
    const drop = $('drop');
    drop.addEventListener('dragover', (event) => { event.preventDefault(); drop.classList.add('over'); });
    drop.addEventListener('dragleave', () => drop.classList.remove('over'));
    drop.addEventListener('drop', (event) => {
      event.preventDefault();
      drop.classList.remove('over');
      addfiles(event.dataTransfer.files);
    });
    $('convert').addEventListener('click', convertchosen);
    showfiles();
    ready.then(() => { $('loading').textContent = 'Ready.'; },
      (e) => { $('loading').textContent = 'The converter could not be loaded: ' + e.message; });
  }

  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', start);
  else start();
})();
