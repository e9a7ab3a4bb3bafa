// The bench's speed natively, in Node and in Chromium, taken in turn so
// that the machine's load falls on all three alike; prints each one's
// median nodes per second and the ratios of the medians to native.
// Usage: node scripts/speed.mjs [RUNS]   (from tools/web.sh speed)
import { execFileSync } from 'node:child_process';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { serve } from './serve.mjs';

const root = join(dirname(fileURLToPath(import.meta.url)), '..', '..');
const runs = Number(process.argv[2] ?? 5);
if (!Number.isInteger(runs) || runs < 1 || runs > 50) {
  console.error('RUNS must be 1 to 50');
  process.exit(2);
}

// "446943 nodes 965384 nps", the last line of "larkspur bench".
function readBench(text) {
  const match = /^(\d+) nodes (\d+) nps$/m.exec(text);
  if (!match) throw new Error(`no bench line in: ${text.slice(-200)}`);
  return { nodes: Number(match[1]), nps: Number(match[2]) };
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};

const server = await serve(join(root, 'build-web'), 0);
const url = `http://127.0.0.1:${server.address().port}/`;
const browser = await chromium.launch({
  executablePath: process.env.CHROMIUM || 'chromium',
  args: ['--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run'],
});
const page = await browser.newPage();
await page.goto(`${url}notices.txt`);

async function inChromium() {
  const output = await page.evaluate(() => new Promise((resolve, reject) => {
    const worker = new Worker('larkspur.js?args=bench');
    const lines = [];
    worker.onmessage = (event) => {
      if (typeof event.data === 'string') lines.push(event.data);
      if (/^\d+ nodes \d+ nps$/.test(event.data)) {
        worker.terminate();
        resolve(lines.join('\n'));
      }
    };
    worker.onerror = (event) => reject(new Error(event.message));
  }));
  return readBench(output);
}

const kinds = {
  native: () => readBench(execFileSync(join(root, 'build', 'larkspur'), ['bench'], { encoding: 'utf8' })),
  node: () => readBench(execFileSync(process.execPath, [join(root, 'build-web', 'larkspur.js'), 'bench'], { encoding: 'utf8' })),
  chromium: inChromium,
};
const speeds = { native: [], node: [], chromium: [] };
for (let i = 0; i < runs; i++) {
  for (const [name, run] of Object.entries(kinds)) {
    const { nodes, nps } = await run();
    if (nodes !== 446943) console.warn(`${name}: ${nodes} nodes, not the full search's signature 446943`);
    speeds[name].push(nps);
  }
}
await browser.close();
server.close();
const native = median(speeds.native);
for (const [name, values] of Object.entries(speeds)) {
  const m = median(values);
  console.log(`${name.padEnd(8)} median ${Math.round(m)} nps (${values.join(' ')}), ${(m / native).toFixed(2)} of native`);
}
