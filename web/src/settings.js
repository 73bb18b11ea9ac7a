// Build settings of the web client. The desktop build passes them as VITE_*
// variables; a plain `vite build` falls back to the production platform.

const kDefaultPlatformDomain = 'quorin.cn'
const kDesktopVersionPath = '/desktop-version.json'
const kAppVersionPath = '/app-version.json'

function filled(value) {
  return typeof value === 'string' && value.trim() !== '' ? value.trim() : ''
}

// Kept separate from the module-level `settings` so that the defaults can be
// checked against any environment, not only the one this bundle was built with.
export function resolveSettings(env = {}) {
  const platformDomain = filled(env.VITE_PLATFORM_DOMAIN) || kDefaultPlatformDomain
  const platformOrigin = `https://${platformDomain}`
  return Object.freeze({
    platformDomain,
    desktopVersionUrl: filled(env.VITE_DESKTOP_VERSION_URL) || platformOrigin + kDesktopVersionPath,
    appVersionUrl: filled(env.VITE_APP_VERSION_URL) || platformOrigin + kAppVersionPath,
  })
}

export const settings = resolveSettings(import.meta.env)
