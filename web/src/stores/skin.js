import { readStorage } from '../utils/storage'

// The entry page's inline script sets `data-ui` before anything loads; the
// main module applies it again so the attribute is right even when the page
// was restored from a cache or the attribute was lost.

export const kSkinStorageKey = 'ui.skin'
export const kSkins = Object.freeze(['default', 'next'])
export const kDefaultSkin = 'default'

export function readStoredSkin() {
  const stored = readStorage(kSkinStorageKey)
  return kSkins.includes(stored) ? stored : kDefaultSkin
}

export function applySkin(skin) {
  document.documentElement.setAttribute('data-ui', kSkins.includes(skin) ? skin : kDefaultSkin)
}

export function applyStoredSkin() {
  applySkin(readStoredSkin())
}
