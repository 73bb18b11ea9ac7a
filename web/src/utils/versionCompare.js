// Version numbers as the maker publishes them: dotted numbers, sometimes with
// a "-" suffix. Pieces are compared numerically; a piece without leading
// digits (such as "beta") counts 0, so "1.2.0-beta" equals "1.2.0".

const kPieceSeparators = /[.-]/
const kLeadingDigits = /^\d+/

function versionPieces(version) {
  return String(version ?? '')
    .split(kPieceSeparators)
    .map((piece) => {
      const digits = piece.match(kLeadingDigits)
      return digits ? Number.parseInt(digits[0], 10) : 0
    })
}

// True when `candidate` is newer than `base`.
export function compareVersions(candidate, base) {
  const left = versionPieces(candidate)
  const right = versionPieces(base)
  const length = Math.max(left.length, right.length)
  for (let index = 0; index < length; index += 1) {
    const a = left[index] ?? 0
    const b = right[index] ?? 0
    if (a > b) return true
    if (a < b) return false
  }
  return false
}
