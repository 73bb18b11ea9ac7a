// Build settings of the web client. The desktop build passes them as VITE_*
// variables; a plain `vite build` falls back to the production platform.

const kDefaultPlatformDomain = 'quorin.cn'
// One desktop version file per desktop system: each names the installer that
// system can run.
const kDesktopVersionPaths = Object.freeze({
  windows: '/desktop-version.json',
  linux: '/desktop-version-linux.json',
})
const kAppVersionPath = '/app-version.json'

function filled(value) {
  return typeof value === 'string' && value.trim() !== '' ? value.trim() : ''
}

// The platform domain as the URL parser reads a host (lower case, IDNA), the
// same form the desktop shell compares page and update addresses with.
function canonicalDomain(domain) {
  try {
    return new URL(`https://${domain}/`).hostname || domain
  } catch {
    return domain
  }
}

// Kept separate from the module-level `settings` so that the defaults can be
// checked against any environment, not only the one this bundle was built with.
export function resolveSettings(env = {}) {
  const platformDomain = canonicalDomain(filled(env.VITE_PLATFORM_DOMAIN) || kDefaultPlatformDomain)
  const platformOrigin = `https://${platformDomain}`
  return Object.freeze({
    platformDomain,
    desktopVersionUrls: Object.freeze({
      windows: filled(env.VITE_DESKTOP_VERSION_URL) || platformOrigin + kDesktopVersionPaths.windows,
      linux: filled(env.VITE_DESKTOP_VERSION_LINUX_URL) || platformOrigin + kDesktopVersionPaths.linux,
    }),
    appVersionUrl: filled(env.VITE_APP_VERSION_URL) || platformOrigin + kAppVersionPath,
  })
}

export const settings = resolveSettings(import.meta.env)
