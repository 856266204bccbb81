// Turns the unpacked source packages into tolvi-dict source lists.
//
//   node data/extract-sources.mjs --go-pinyin FILE --defaults TABLE
//        --polyphone-words DIR --words-json FILE --out DIR [--common-limit N]
//        [--plain-limit N] [--corrections FILE]
//
// Writes into DIR:
//   chars.txt            every character with its readings, the default of
//                        the evidence table first, then the character
//                        source's order
//   words-polyphone.txt  the word lists made for telling the readings of
//                        polyphonic characters apart (2 to 5 characters)
//   words-common.txt     the general word list, most frequent first, at most
//                        N words of 2 to 4 characters when a limit is given;
//                        with --plain-limit N, words whose every syllable is
//                        its character's default only among the N most frequent
//   words-extra.txt      with --extra-json FILE: the words of FILE that the
//                        general list lacks and that are not plain
//   words-frequent.txt   with --frequent-json FILE --frequent-limit N: the N
//                        most frequent words of FILE that the general list
//                        lacks (names, numbers with measure words and other
//                        everyday words the general list leaves out), so
//                        that the word layouts write them as one word
// Syllables are lowercase with tone marks, 一 and 不 in citation tone, light
// tones as the sources write them; --corrections replaces the syllables of
// the words it lists in every list.
// Output order depends only on the inputs, so reruns give the same bytes.

import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { citationSyllables, mostFrequentFirst, readGoPinyin, splitTone } from './pinyin-text.mjs';
import { argument } from './arguments.mjs';

function readDefaults(text) {
  const chosen = new Map();
  for (const line of text.split('\n')) {
    if (!line || line.startsWith('#')) continue;
    const [char, reading] = line.split('\t');
    chosen.set(char, reading);
  }
  return chosen;
}

// Light-tone syllables stay as the sources write them (认识 rèn shi, 一点儿
// yī diǎn er): that is how standard Pinyin writes the words.
function syllablesOf(word, pinyin) {
  return citationSyllables([...word], pinyin.trim().toLowerCase().split(/ +/));
}

function wordLine(word, pinyin) {
  return `${word}\t${syllablesOf(word, pinyin).join(' ')}`;
}

// A word of the polyphone lists with a full-tone syllable that the general
// list writes with the same letters in the light tone takes the light tone
// (亏得 kuī de, 了不起 liǎo bu qǐ); its own light tones stay (道行 dào heng).
function withGeneralLightTones(word, pinyin, general) {
  const syllables = syllablesOf(word, pinyin);
  const entry = general[word];
  if (!entry) return syllables;
  const other = syllablesOf(word, entry[0]);
  if (other.length !== syllables.length) return syllables;
  return syllables.map((syllable, i) => {
    const [base, tone] = splitTone(other[i]);
    return tone === 5 && splitTone(syllable)[0] === base ? other[i] : syllable;
  });
}

// Corrections of plain data errors and homographs found by the audit
// (data/audit-words.mjs): "word TAB syllables TAB reason" lines. A
// correction replaces the word's syllables in every list that holds it; one
// that matches no word of any list is an error, so that none goes stale.
function readCorrections(file) {
  const corrections = new Map();
  readFileSync(file, 'utf8').split('\n').forEach((line, n) => {
    if (!line || line.startsWith('#')) return;
    const [word, syllables, reason] = line.split('\t');
    if (!syllables || !reason || syllables.split(' ').length !== [...word].length) {
      throw new Error(`${file}:${n + 1}: needs "word TAB syllables TAB reason", ` +
        'one syllable per character');
    }
    if (corrections.has(word)) throw new Error(`${file}:${n + 1}: ${word} is corrected twice`);
    corrections.set(word, { syllables, line: n + 1, used: false });
  });
  return corrections;
}

function corrected(line, corrections) {
  const [word] = line.split('\t');
  const correction = corrections.get(word);
  if (!correction) return line;
  correction.used = true;
  return `${word}\t${correction.syllables}`;
}

async function main() {
  const out = argument('--out');
  const characters = readGoPinyin(readFileSync(argument('--go-pinyin'), 'utf8'));
  const defaults = readDefaults(readFileSync(argument('--defaults'), 'utf8'));
  const plainLimit = argument('--plain-limit') ? Number(argument('--plain-limit')) : Infinity;
  const general = JSON.parse(readFileSync(argument('--words-json'), 'utf8'));
  const corrections = argument('--corrections') ? readCorrections(argument('--corrections'))
    : new Map();

  const charLines = [];
  const defaultOf = new Map();
  const codes = [...characters.keys()].sort((a, b) => a.codePointAt(0) - b.codePointAt(0));
  for (const c of codes) {
    const readings = characters.get(c);
    const first = defaults.get(c);
    const ordered = first ? [first, ...readings.filter((r) => r !== first)] : readings;
    charLines.push(`${c}\t${ordered.join(',')}`);
    defaultOf.set(c, ordered[0]);
  }
  writeFileSync(join(out, 'chars.txt'), charLines.join('\n') + '\n');

  // The polyphone lists are modules of plain object literals, longest words
  // last; each list keeps its own order.
  const polyphone = [];
  for (const n of [2, 3, 4, 5]) {
    const module = await import(join(argument('--polyphone-words'), `dict${n}.mjs`));
    for (const [word, pinyin] of Object.entries(module.default)) {
      polyphone.push(corrected(`${word}\t${withGeneralLightTones(word, pinyin, general).join(' ')}`,
        corrections));
    }
  }
  writeFileSync(join(out, 'words-polyphone.txt'), polyphone.join('\n') + '\n');

  const limit = argument('--common-limit') ? Number(argument('--common-limit')) : Infinity;
  const common = mostFrequentFirst(general)
    .slice(0, limit)
    .map(({ word, pinyin }) => corrected(wordLine(word, pinyin), corrections))
    .filter((line, rank) => rank < plainLimit || !readsAsItsCharacters(line, defaultOf));
  writeFileSync(join(out, 'words-common.txt'), common.join('\n') + '\n');

  if (argument('--frequent-json')) {
    const known = new Set(common.map((line) => line.split('\t')[0]));
    const frequent = mostFrequentFirst(JSON.parse(readFileSync(argument('--frequent-json'), 'utf8')))
      .filter(({ word }) => !known.has(word))
      .slice(0, Number(argument('--frequent-limit') ?? Infinity))
      .map(({ word, pinyin }) => corrected(wordLine(word, pinyin), corrections));
    writeFileSync(join(out, 'words-frequent.txt'), frequent.join('\n') + '\n');
  }

  // Words of the larger list that the common list lacks and that read some
  // character otherwise than its default: only these can change a result.
  if (argument('--extra-json')) {
    const known = new Set(common.map((line) => line.split('\t')[0]));
    const extra = mostFrequentFirst(JSON.parse(readFileSync(argument('--extra-json'), 'utf8')))
      .filter(({ word }) => !known.has(word))
      .map(({ word, pinyin }) => corrected(wordLine(word, pinyin), corrections))
      .filter((line) => !readsAsItsCharacters(line, defaultOf));
    writeFileSync(join(out, 'words-extra.txt'), extra.join('\n') + '\n');
  }

  for (const [word, correction] of corrections) {
    if (!correction.used) {
      throw new Error(`${argument('--corrections')}:${correction.line}: ${word} is in no word list`);
    }
  }
}

// True when every syllable of the word line is its character's default.
function readsAsItsCharacters(line, defaultOf) {
  const [word, pinyin] = line.split('\t');
  const syllables = pinyin.split(' ');
  return [...word].every((c, i) => defaultOf.get(c) === syllables[i]);
}

await main();
