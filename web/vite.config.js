// The page's build: the bundle into build-web/ beside the engine (which
// tools/web.sh builds and copies there), the board's pictures, the full
// licence texts of what the page ships, and the service worker that keeps
// every file for use offline.
import { copyFileSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { defineConfig } from 'vite';

const here = dirname(fileURLToPath(import.meta.url));
const outDir = join(here, '..', 'build-web');
const modules = join(here, 'node_modules');

// The board's sprites, served under board/ as its assetsUrl names them.
const boardAssets = [
  'pieces/standard.svg',
  'extensions/arrows/arrows.svg',
  'extensions/markers/markers.svg',
];

const notices = [
  ['cm-chessboard', 'cm-chessboard/LICENSE'],
  ['chess.js', 'chess.js/LICENSE'],
  ['uPlot', 'uplot/LICENSE'],
];

function noticesText() {
  const parts = [
    'Larkspur Chess is free software: you can redistribute it and/or modify it under the terms of the GNU General',
    'Public License as published by the Free Software Foundation, either version 3 of the License, or (at your',
    'option) any later version. Its source comes with the full text (LICENSE).',
    '',
    'The page ships these works, each under its own licence:',
  ];
  for (const [name, file] of notices) {
    parts.push('', `==== ${name} ====`, '', readFileSync(join(modules, file), 'utf8').trim());
  }
  const sprite = readFileSync(join(modules, 'cm-chessboard/assets/pieces/standard.svg'), 'utf8');
  const pieces = /LICENSE\s*=+\s*([\s\S]*?)-->/.exec(sprite);
  parts.push('', '==== The pieces of the board ====', '', pieces ? pieces[1].trim() : 'CC BY-SA 3.0, Wikimedia Commons');
  parts.push('', '==== The engine\'s runtime ====', '',
    'The engine is compiled with Emscripten, whose runtime code and C library (musl) are under the MIT licence',
    'and whose C++ library (libc++) is under the Apache License 2.0 with LLVM Exceptions.');
  return `${parts.join('\n')}\n`;
}

// The service worker, with the list of every file the page needs.
function serviceWorker(files) {
  const template = readFileSync(join(here, 'src', 'sw-template.js'), 'utf8');
  const version = Date.now().toString(36);
  return template.replace('__FILES__', JSON.stringify(files)).replace('__VERSION__', version);
}

function larkspurFiles() {
  return {
    name: 'larkspur-files',
    apply: 'build',
    writeBundle(_options, bundle) {
      for (const asset of boardAssets) {
        const target = join(outDir, 'board', asset);
        mkdirSync(dirname(target), { recursive: true });
        copyFileSync(join(modules, 'cm-chessboard/assets', asset), target);
      }
      writeFileSync(join(outDir, 'notices.txt'), noticesText());
      // Each once: the cache refuses a list that names a file twice.
      const files = new Set(['./', 'index.html', 'larkspur.js', 'larkspur.wasm', 'notices.txt',
        ...boardAssets.map((a) => `board/${a}`), ...Object.keys(bundle)]);
      writeFileSync(join(outDir, 'sw.js'), serviceWorker([...files]));
    },
  };
}

export default defineConfig({
  root: here,
  base: './',
  build: {
    outDir,
    emptyOutDir: false,
    target: 'es2020',
    chunkSizeWarningLimit: 400,
  },
  plugins: [larkspurFiles()],
});
