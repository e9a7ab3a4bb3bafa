// The page's load size: every file a first visit fetches, as it is and
// compressed (gzip at level 9, and brotli, as a static server would send
// them). Usage: node scripts/size.mjs BUILD_FOLDER
import { readdirSync, readFileSync, statSync } from 'node:fs';
import { join, relative } from 'node:path';
import { brotliCompressSync, gzipSync, constants } from 'node:zlib';

function filesUnder(folder) {
  return readdirSync(folder).flatMap((name) => {
    const path = join(folder, name);
    return statSync(path).isDirectory() ? filesUnder(path) : [path];
  });
}

const root = process.argv[2] ?? 'build-web';
const loaded = [
  'index.html', 'larkspur.js', 'larkspur.wasm', 'sw.js',
  ...filesUnder(join(root, 'assets')).map((f) => relative(root, f)),
  ...filesUnder(join(root, 'board')).map((f) => relative(root, f)),
];
let raw = 0;
let gzip = 0;
let brotli = 0;
for (const file of loaded) {
  const bytes = readFileSync(join(root, file));
  raw += bytes.length;
  gzip += gzipSync(bytes, { level: 9 }).length;
  brotli += brotliCompressSync(bytes, { params: { [constants.BROTLI_PARAM_QUALITY]: 11 } }).length;
}
const kb = (n) => `${(n / 1024).toFixed(0)} KiB`;
console.log(`load size: ${loaded.length} files, ${kb(raw)}; gzip ${kb(gzip)}, brotli ${kb(brotli)}`);
