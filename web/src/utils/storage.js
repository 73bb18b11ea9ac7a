// Local storage that never throws: private modes, full quotas and sandboxed
// frames all refuse storage, and none of that may break a page.

export function readStorage(key) {
  try {
    return window.localStorage.getItem(key)
  } catch {
    return null
  }
}

export function writeStorage(key, value) {
  try {
    window.localStorage.setItem(key, value)
    return true
  } catch {
    return false
  }
}
