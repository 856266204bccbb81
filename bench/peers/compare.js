// Driver of the peer comparison (compare.sh installs the peers and calls
// it). Everything below is measured in one run on one corpus:
//   - whole-text conversion to tone-marked Pinyin inside one process: one
//     warm-up, then the median of 5 runs, for each peer mode and for this
//     project's six pairs (each in a fresh process of its own);
//   - start-up: a fresh process that converts one short string, median of 5;
//   - peak memory (/usr/bin/time -v) of those processes;
//   - the tolvipinyin command on the corpus file, against a node script
//     that reads the file, converts it with napi's phrase mode and writes
//     the result, and against napi's in-process time; -j 4 against -j 1 on
//     an input of at least BIG_MB MB;
//   - the engine's own figures from tolvi_bench (creation, change of pair,
//     1M against 100k units), tolvi_memory (one instance) and creation in
//     a fresh process (tolvi_whole_text --create, median of 5);
//   - the summary table of the targets, from figures of this run only.
// Ratios are taken between figures of this same run only.
//
// Worker use (one process per measurement):
//   node compare.js --worker MODE FILE RUNS
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const { spawnSync } = require('child_process');

const SHORT = '中文';
const RUNS = 5;

// Peer modes, all to tone-marked Pinyin. "fastest" candidates are compared
// and the faster one is the peer's fastest mode.
const PEER_MODES = {
  // @napi-rs/pinyin: no segmentation, one string out, UTF-8 bytes in.
  'napi-bytes': { peer: 'napi', role: 'fastest', setup: (m, t) => Buffer.from(t),
                  run: (m, input) => m.pinyinString(input, { style: 1 }) },
  // The same with a JS string in.
  'napi-string': { peer: 'napi', role: 'fastest',
                   run: (m, t) => m.pinyinString(t, { style: 1 }) },
  // Its default call: pinyin() returns an array, no segmentation (style set
  // to tone marks, the only option changed).
  'napi-default': { peer: 'napi', role: 'default', run: (m, t) => m.pinyin(t, { style: 1 }) },
  // Phrase mode: contextual readings from its phrase dictionary.
  'napi-phrase': { peer: 'napi', role: 'phrase',
                   run: (m, t) => m.pinyinString(t, { style: 1, segment: true, segmenter: 'phrase' }) },
  // pinyin-pro default call: a string with tone marks, its default segmentation.
  'pro-default': { peer: 'pro', role: 'default', run: (m, t) => m.pinyin(t) },
  // pinyin-pro, its fastest tokeniser, array out, no tone sandhi.
  'pro-fast': { peer: 'pro', role: 'fastest',
                run: (m, t) => m.pinyin(t, { segmentit: 1, type: 'array', toneSandhi: false }) },
};
const PEER_MODULES = { napi: '@napi-rs/pinyin', pro: 'pinyin-pro' };

function args(argv) {
  const out = {};
  for (let i = 0; i < argv.length; i += 2) out[argv[i].replace(/^--/, '')] = argv[i + 1];
  return out;
}

function median(values) {
  const v = [...values].sort((a, b) => a - b);
  const n = v.length;
  return n % 2 ? v[(n - 1) / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

function worker(mode, file, runs) {
  const entry = PEER_MODES[mode];
  const m = require(PEER_MODULES[entry.peer]);
  const text = fs.readFileSync(file, 'utf8');
  const input = entry.setup ? entry.setup(m, text) : text;
  const times = [];
  for (let i = 0; i <= runs; ++i) {  // run 0 warms up
    const start = process.hrtime.bigint();
    const result = entry.run(m, input);
    const ms = Number(process.hrtime.bigint() - start) / 1e6;
    if (!result || result.length === 0) throw new Error('no result');
    if (i > 0) times.push(ms);
  }
  console.log(JSON.stringify({ units: text.length, median_ms: median(times) }));
}

// Builds the corpus: sentences without U+2581, joined with CR LF, repeated
// to at least `bytes` bytes of UTF-8.
function buildCorpus(sentences, bytes) {
  const lines = fs.readFileSync(sentences, 'utf8').replace(/\u2581/g, '').split(/\r?\n/)
    .filter((l) => l.length > 0);
  const once = lines.join('\r\n');
  const size = Buffer.byteLength(once);
  const copies = Math.max(1, Math.ceil(bytes / size));
  return new Array(copies).fill(once).join('\r\n');
}

function run(cmd, argv, opts = {}) {
  const r = spawnSync(cmd, argv, { encoding: 'utf8', maxBuffer: 1 << 30, ...opts });
  if (r.status !== 0) throw new Error(`${cmd} ${argv.join(' ')} failed: ${r.stderr}`);
  return r;
}

// Wall time of fresh processes, median of `count` after one unmeasured run.
function wall(cmd, argv, count, opts) {
  run(cmd, argv, opts);
  const times = [];
  for (let i = 0; i < count; ++i) {
    const start = process.hrtime.bigint();
    run(cmd, argv, opts);
    times.push(Number(process.hrtime.bigint() - start) / 1e6);
  }
  return median(times);
}

// Peak resident set (MB) of one run, from /usr/bin/time -v.
function peakMb(cmd, argv, opts) {
  const r = run('/usr/bin/time', ['-v', cmd, ...argv], opts);
  const m = /Maximum resident set size \(kbytes\): (\d+)/.exec(r.stderr);
  return m ? Number(m[1]) / 1024 : NaN;
}

function main() {
  const a = args(process.argv.slice(2));
  if (a.worker) return worker(a.worker, process.argv[4], Number(process.argv[5]));
  // The command finds the same dictionary as the benchmark programs.
  const env = { ...process.env, NODE_PATH: a.modules, TOLVIPINYIN_DICT: process.env.TOLVI_BENCH_DICT };
  const opts = { env, stdio: ['pipe', 'pipe', 'pipe'] };
  const bin = a.bin;
  const corpusFile = path.join(a.work, 'corpus.txt');
  const bigFile = path.join(a.work, 'big.txt');
  const corpus = buildCorpus(a.sentences, Number(a['corpus-mb']) * 1e6);
  fs.writeFileSync(corpusFile, corpus);
  const cpu = (/model name\s*:\s*(.*)/.exec(fs.readFileSync('/proc/cpuinfo', 'utf8')) || [])[1];
  console.log(`machine: ${os.cpus().length} CPUs (nproc), ${cpu}; node ${process.version}`);
  for (const p of Object.values(PEER_MODULES)) {
    const v = JSON.parse(fs.readFileSync(path.join(a.modules, p, 'package.json'), 'utf8')).version;
    console.log(`peer: ${p} ${v}`);
  }
  console.log(`corpus: ${corpus.length} UTF-16 units, ${Buffer.byteLength(corpus)} bytes of UTF-8`);
  console.log(`dictionary: ${process.env.TOLVI_BENCH_DICT}\n`);

  // Whole text, in process.
  const rows = [];
  for (const mode of Object.keys(PEER_MODES)) {
    const r = run(process.execPath, [__filename, '--worker', mode, corpusFile, String(RUNS)], opts);
    const { units, median_ms } = JSON.parse(r.stdout);
    rows.push({ name: mode, peer: PEER_MODES[mode].peer, role: PEER_MODES[mode].role,
                ms: median_ms, cps: units / median_ms * 1e3 });
  }
  const whole = run(path.join(bin, 'tolvi_whole_text'), ['--runs', String(RUNS), corpusFile], opts);
  for (const line of whole.stdout.trim().split('\n')) {
    const f = line.split(' ');  // pair F0,F1 units U median_ms M chars_per_s C
    rows.push({ name: `tolvi (${f[1]})`, peer: 'tolvi', role: f[1], ms: Number(f[5]),
                cps: Number(f[7]) });
  }
  const best = (peer, role) => rows.filter((r) => r.peer === peer && r.role === role)
    .reduce((x, y) => (y.cps > x.cps ? y : x));
  const napiFast = best('napi', 'fastest');
  const napiPhrase = best('napi', 'phrase');
  const proDefault = best('pro', 'default');
  console.log('Whole-text conversion in process (median of 5 after a warm-up)');
  console.log('mode                 median ms    M chars/s');
  for (const r of rows) {
    console.log(`${r.name.padEnd(20)} ${r.ms.toFixed(2).padStart(9)} ${(r.cps / 1e6).toFixed(2).padStart(12)}`);
  }
  console.log(`\nnapi fastest mode: ${napiFast.name}; pinyin-pro default: ${proDefault.name}`);
  console.log('Ratios (this project\'s characters per second over the peer\'s):');
  for (const r of rows.filter((x) => x.peer === 'tolvi')) {
    const vsNapi = r.cps / napiFast.cps;
    const vsPro = r.cps / proDefault.cps;
    const readings = r.role === '0,2' || r.role === '1,2';
    const target = readings ? `targets x3 / x100: ${vsNapi >= 3 ? 'met' : 'missed'} / ${vsPro >= 100 ? 'met' : 'missed'}`
                            : `target x1.5: ${vsNapi >= 1.5 ? 'met' : 'missed'}`;
    console.log(`  ${r.name.padEnd(12)} x${vsNapi.toFixed(2)} napi fastest, x${vsPro.toFixed(1)} pinyin-pro default  (${target})`);
  }

  // Start-up: one short string in a fresh process.
  const napiMod = path.join(a.modules, PEER_MODULES.napi);
  const proMod = path.join(a.modules, PEER_MODULES.pro);
  const starts = [
    ['true', 'true', []],
    ['cat', 'cat', [], { input: SHORT + '\n' }],
    ['node (empty script)', process.execPath, ['-e', '0']],
    ['napi', process.execPath, ['-e', `console.log(require(${JSON.stringify(napiMod)}).pinyinString('${SHORT}',{style:1}))`]],
    ['pinyin-pro', process.execPath, ['-e', `console.log(require(${JSON.stringify(proMod)}).pinyin('${SHORT}'))`]],
    ['tolvi (library)', path.join(bin, 'tolvi_whole_text'), ['--once', SHORT]],
  ];
  const cli = path.join(bin, 'tolvipinyin');
  const haveCli = fs.existsSync(cli);
  if (haveCli) starts.push(['tolvipinyin', cli, ['-q'], { input: SHORT + '\n' }]);
  console.log('\nStart-up: fresh process converting one short string (median of 5), peak memory');
  console.log('program               wall ms   peak MB');
  const startMs = {};
  for (const [name, cmd, argv, extra] of starts) {
    const o = { ...opts, ...(extra || {}) };
    startMs[name] = wall(cmd, argv, RUNS, o);
    console.log(`${name.padEnd(20)} ${startMs[name].toFixed(1).padStart(8)} ${peakMb(cmd, argv, o).toFixed(1).padStart(9)}`);
  }
  console.log(`ratios: napi / tolvi x${(startMs.napi / startMs['tolvi (library)']).toFixed(1)}, ` +
              `pinyin-pro / tolvi x${(startMs['pinyin-pro'] / startMs['tolvi (library)']).toFixed(1)}`);

  console.log('\nPeak memory converting the whole corpus once (/usr/bin/time -v)');
  for (const mode of ['napi-bytes', 'napi-phrase', 'pro-default']) {
    console.log(`${mode.padEnd(20)} ${peakMb(process.execPath, [__filename, '--worker', mode, corpusFile, '1'], opts).toFixed(1).padStart(8)} MB`);
  }
  console.log(`${'tolvi (0,2)'.padEnd(20)} ${peakMb(path.join(bin, 'tolvi_whole_text'), ['--runs', '1', '--pairs', '0,2', corpusFile], opts).toFixed(1).padStart(8)} MB`);

  if (!haveCli) {
    console.log('\ntolvipinyin not built: command-line figures skipped');
    return;
  }
  const out = { ...opts, stdio: ['ignore', 'ignore', 'pipe'] };
  const cliMs = wall(cli, ['-q', corpusFile], RUNS, out);
  // The same job done with napi's phrase mode by a node script: read the
  // file, convert it, write the result.
  const napiScript = `const fs=require('fs');const m=require(${JSON.stringify(napiMod)});` +
    `fs.writeSync(1,m.pinyinString(fs.readFileSync(${JSON.stringify(corpusFile)},'utf8'),` +
    `{style:1,segment:true,segmenter:'phrase'}))`;
  const nodeMs = wall(process.execPath, ['-e', napiScript], RUNS, out);
  console.log(`\ntolvipinyin on the corpus file (wall, start-up included, median of 5): ${cliMs.toFixed(1)} ms`);
  console.log(`  node script with napi phrase mode (read, convert, write; wall): ${nodeMs.toFixed(1)} ms; ` +
              `ratio ${(cliMs / nodeMs).toFixed(2)}`);
  console.log(`  napi phrase mode whole text in process: ${napiPhrase.ms.toFixed(1)} ms; ` +
              `ratio ${(cliMs / napiPhrase.ms).toFixed(2)}`);
  const bigMb = Number(a['big-mb']);
  const copies = Math.ceil(bigMb * 1e6 / Buffer.byteLength(corpus));
  fs.writeFileSync(bigFile, new Array(copies).fill(corpus).join('\r\n'));
  const bigBytes = fs.statSync(bigFile).size;
  const j1 = wall(cli, ['-q', '-j', '1', bigFile], 3, out);
  const j4 = wall(cli, ['-q', '-j', '4', bigFile], 3, out);
  console.log(`tolvipinyin on ${(bigBytes / 1e6).toFixed(0)} MB (median of 3): -j 1 ${j1.toFixed(0)} ms, ` +
              `-j 4 ${j4.toFixed(0)} ms, speed-up x${(j1 / j4).toFixed(2)}`);

  // The engine's own figures.
  const engine = engineFigures(bin, opts);
  const startRatio = startMs.tolvipinyin;
  const table = [
    ['readings (0,2) / (1,2) vs napi fastest', ratios(rows, ['0,2', '1,2'], napiFast), 'at least 3x'],
    ['readings vs pinyin-pro default', ratios(rows, ['0,2', '1,2'], proDefault), 'at least 100x'],
    ['inline (0,1) / (1,1) vs napi fastest', ratios(rows, ['0,1', '1,1'], napiFast), 'at least 1.5x'],
    ['annotated (0,0) / (1,0) vs napi fastest', ratios(rows, ['0,0', '1,0'], napiFast), 'at least 1.5x'],
    ['fresh tolvipinyin converting one short string',
     `${startRatio.toFixed(1)} ms (true ${startMs.true.toFixed(1)} ms, cat ${startMs.cat.toFixed(1)} ms)`,
     'at most 3 ms wall'],
    ['tolvipinyin on the corpus file vs node script with napi phrase mode',
     `${(cliMs / nodeMs).toFixed(2)}x (vs napi in process ${(cliMs / napiPhrase.ms).toFixed(2)}x)`,
     'at most 0.25x'],
    ['creation in a fresh process (cold)', `${engine.coldMs.toFixed(1)} ms (warm ${engine.createMs.toFixed(1)} ms)`,
     'at most 8 ms cold'],
    ['change of pair, slowest of the six', `${engine.changeMs.toFixed(2)} ms, ` +
     `${(engine.changeMs / engine.createMs).toFixed(2)} of creation`, 'at most 1/4 of creation'],
    ['one instance (heap, largest over the six preparations)', `${(engine.instanceKb / 1024).toFixed(1)} MB`,
     'at most 32 MB'],
    ['time for 1M units / time for 100k', engine.growth, 'at most 11x in every layout'],
  ];
  console.log('\nSummary (figures of this run)');
  for (const [what, now, target] of table) console.log(`| ${what} | ${now} | ${target} |`);
}

// "x/y" ratios of this project's pairs over a peer mode.
function ratios(rows, pairs, peer) {
  return pairs.map((p) => rows.find((r) => r.peer === 'tolvi' && r.role === p))
    .map((r) => `${(r.cps / peer.cps).toFixed(2)}x`).join(' / ');
}

// Creation, change of pair and growth from tolvi_bench; the instance from
// tolvi_memory; cold creation from fresh processes.
function engineFigures(bin, opts) {
  const bench = run(path.join(bin, 'tolvi_bench'), [
    '--benchmark_filter=BM_Create|BM_ChangePair|BM_Convert_._./(100000|1000000)/',
    '--benchmark_repetitions=3', '--benchmark_report_aggregates_only=true',
    '--benchmark_format=json'], opts);
  const medians = {};
  for (const b of JSON.parse(bench.stdout).benchmarks) {
    if (b.aggregate_name === 'median') medians[b.run_name] = b.real_time * unitMs(b.time_unit);
  }
  const createMs = medians['BM_Create/real_time'];
  const changeMs = Math.max(...Object.keys(medians).filter((k) => k.startsWith('BM_ChangePair'))
    .map((k) => medians[k]));
  const growth = ['0_0', '1_0', '0_1', '1_1', '0_2', '1_2'].map((p) => {
    const ratio = medians[`BM_Convert_${p}/1000000/real_time`] / medians[`BM_Convert_${p}/100000/real_time`];
    return `(${p.replace('_', ',')}) ${ratio.toFixed(1)}x`;
  }).join(', ');
  const memory = run(path.join(bin, 'tolvi_memory'), [], opts).stdout;
  const instanceKb = Number((/instance heap, largest over the six preparations:\s+(\d+) kB/.exec(memory) || [])[1]);
  const colds = [];
  for (let i = 0; i < RUNS; ++i) {
    const r = run(path.join(bin, 'tolvi_whole_text'), ['--create'], opts);
    colds.push(Number(/create_ms ([\d.]+)/.exec(r.stdout)[1]));
  }
  return { createMs, changeMs, growth, instanceKb, coldMs: median(colds) };
}

function unitMs(unit) {
  return { ns: 1e-6, us: 1e-3, ms: 1, s: 1e3 }[unit];
}

main();
