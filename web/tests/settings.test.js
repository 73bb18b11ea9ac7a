import { describe, expect, it } from 'vitest'
import { resolveSettings } from '../src/settings'

describe('resolveSettings', () => {
  it.each([
    [
      'defaults',
      {},
      {
        platformDomain: 'quorin.cn',
        desktopVersionUrl: 'https://quorin.cn/desktop-version.json',
        appVersionUrl: 'https://quorin.cn/app-version.json',
      },
    ],
    [
      'domain only: version files follow it',
      { VITE_PLATFORM_DOMAIN: 'quorin.test' },
      {
        platformDomain: 'quorin.test',
        desktopVersionUrl: 'https://quorin.test/desktop-version.json',
        appVersionUrl: 'https://quorin.test/app-version.json',
      },
    ],
    [
      'explicit addresses win',
      {
        VITE_PLATFORM_DOMAIN: 'quorin.test',
        VITE_DESKTOP_VERSION_URL: 'https://dl.quorin.test/d.json',
        VITE_APP_VERSION_URL: 'https://dl.quorin.test/a.json',
      },
      {
        platformDomain: 'quorin.test',
        desktopVersionUrl: 'https://dl.quorin.test/d.json',
        appVersionUrl: 'https://dl.quorin.test/a.json',
      },
    ],
    [
      'empty values count as unset',
      { VITE_PLATFORM_DOMAIN: ' ', VITE_DESKTOP_VERSION_URL: '', VITE_APP_VERSION_URL: '' },
      {
        platformDomain: 'quorin.cn',
        desktopVersionUrl: 'https://quorin.cn/desktop-version.json',
        appVersionUrl: 'https://quorin.cn/app-version.json',
      },
    ],
  ])('%s', (_name, env, expected) => {
    expect(resolveSettings(env)).toEqual(expected)
  })
})
