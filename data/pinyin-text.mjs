// Pinyin text helpers shared by the dictionary scripts.

const MARKS = {
  a: 'āáǎà', e: 'ēéěè', i: 'īíǐì', o: 'ōóǒò', u: 'ūúǔù', ü: 'ǖǘǚǜ',
  m: 'ḿ', n: 'ńňǹ',
};
const UNMARK = new Map();
for (const [base, marked] of Object.entries(MARKS)) {
  [...marked].forEach((letter, i) => UNMARK.set(letter, [base, i + 1]));
}
// ḿ and ń are tone 2, ň 3, ǹ 4.
UNMARK.set('ḿ', ['m', 2]);
UNMARK.set('ń', ['n', 2]);
UNMARK.set('ň', ['n', 3]);
UNMARK.set('ǹ', ['n', 4]);

// "lǜ" -> ["lü", 4]; "le" -> ["le", 5].
export function splitTone(syllable) {
  let base = '';
  let tone = 5;
  for (const letter of syllable) {
    const found = UNMARK.get(letter);
    if (found) {
      base += found[0];
      tone = found[1];
    } else {
      base += letter;
    }
  }
  return [base, tone];
}

// ["lü", 4] -> "lǜ": the mark goes on a or e, on the o of ou, otherwise on
// the last vowel.
export function joinTone(base, tone) {
  if (tone === 5) return base;
  let at = base.search(/[ae]/);
  if (at < 0) at = base.indexOf('ou');
  if (at < 0) {
    for (let i = base.length - 1; i >= 0; i--) {
      if ('iouü'.includes(base[i])) { at = i; break; }
    }
  }
  if (at < 0) at = base.search(/[mn]/);
  const marks = MARKS[base[at]];
  if (!marks) return null;
  const marked = base[at] === 'm' ? (tone === 2 ? 'ḿ' : null)
    : base[at] === 'n' ? ({ 2: 'ń', 3: 'ň', 4: 'ǹ' })[tone] : marks[tone - 1];
  if (!marked) return null;
  return base.slice(0, at) + marked + base.slice(at + 1);
}

// A label of the evaluation format ("lu:4", "le5") as a toned syllable.
export function fromLabel(label) {
  const tone = Number(label.slice(-1));
  return joinTone(label.slice(0, -1).replace('u:', 'ü').replace('v', 'ü'), tone);
}

// Syllables of words in their citation tones: 一 and 不 change tone before
// other syllables in speech, and the word sources write that change; the
// dictionary keeps the citation tone, as readers expect to look it up.
export function citationSyllables(word, syllables) {
  return syllables.map((syllable, i) => {
    const c = word[i];
    if (c === '一' && (syllable === 'yí' || syllable === 'yì')) return 'yī';
    if (c === '不' && syllable === 'bú') return 'bù';
    return syllable;
  });
}

// The character source (a Go map literal of code point to readings, most
// common first): character -> [readings].
export function readGoPinyin(text) {
  const readings = new Map();
  for (const match of text.matchAll(/0x([0-9A-Fa-f]+): "([^"]*)"/g)) {
    readings.set(String.fromCodePoint(parseInt(match[1], 16)), match[2].split(','));
  }
  return readings;
}

// The entries of a word list JSON (word -> [syllables, frequency]) with 2 to
// 4 characters, most frequent first (ties in list order).
export function mostFrequentFirst(json) {
  return Object.entries(json)
    .filter(([word]) => [...word].length >= 2 && [...word].length <= 4)
    .map(([word, [pinyin, frequency]], index) => ({ word, pinyin, frequency, index }))
    .sort((a, b) => b.frequency - a.frequency || a.index - b.index);
}
