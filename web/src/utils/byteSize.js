// Download sizes as the update notices show them.

const kBytesPerKilobyte = 1024
const kBytesPerMegabyte = 1024 * 1024

function megabytes(bytes) {
  return `${(Math.round((bytes / kBytesPerMegabyte) * 10) / 10).toFixed(1)} MB`
}

// Desktop notice: always megabytes with one decimal, "0 MB" for nothing.
export function megabyteText(bytes) {
  return bytes > 0 ? megabytes(bytes) : '0 MB'
}

// Mobile notice: megabytes from 1 MB up, whole kilobytes (at least 1) below,
// and nothing at all for a count that says nothing.
export function compactSizeText(bytes) {
  if (!Number.isFinite(bytes) || bytes <= 0) return ''
  if (bytes >= kBytesPerMegabyte) return megabytes(bytes)
  return `${Math.max(1, Math.round(bytes / kBytesPerKilobyte))} KB`
}
