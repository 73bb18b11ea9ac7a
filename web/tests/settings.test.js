import { describe, expect, it } from 'vitest'
import { resolveSettings } from '../src/settings'

const versionFiles = (origin) => ({
  windows: `${origin}/desktop-version.json`,
  linux: `${origin}/desktop-version-linux.json`,
})

describe('resolveSettings', () => {
  it.each([
    [
      'defaults',
      {},
      {
        platformDomain: 'quorin.cn',
        desktopVersionUrls: versionFiles('https://quorin.cn'),
        appVersionUrl: 'https://quorin.cn/app-version.json',
      },
    ],
    [
      'domain only: version files follow it',
      { VITE_PLATFORM_DOMAIN: 'quorin.test' },
      {
        platformDomain: 'quorin.test',
        desktopVersionUrls: versionFiles('https://quorin.test'),
        appVersionUrl: 'https://quorin.test/app-version.json',
      },
    ],
    [
      'the domain in its canonical form: lower case, IDNA',
      { VITE_PLATFORM_DOMAIN: 'Quorin.TEST' },
      {
        platformDomain: 'quorin.test',
        desktopVersionUrls: versionFiles('https://quorin.test'),
        appVersionUrl: 'https://quorin.test/app-version.json',
      },
    ],
    [
      'an internationalised domain',
      { VITE_PLATFORM_DOMAIN: 'Café.test' },
      {
        platformDomain: 'xn--caf-dma.test',
        desktopVersionUrls: versionFiles('https://xn--caf-dma.test'),
        appVersionUrl: 'https://xn--caf-dma.test/app-version.json',
      },
    ],
    [
      'explicit addresses win',
      {
        VITE_PLATFORM_DOMAIN: 'quorin.test',
        VITE_DESKTOP_VERSION_URL: 'https://dl.quorin.test/d.json',
        VITE_DESKTOP_VERSION_LINUX_URL: 'https://dl.quorin.test/d-linux.json',
        VITE_APP_VERSION_URL: 'https://dl.quorin.test/a.json',
      },
      {
        platformDomain: 'quorin.test',
        desktopVersionUrls: { windows: 'https://dl.quorin.test/d.json', linux: 'https://dl.quorin.test/d-linux.json' },
        appVersionUrl: 'https://dl.quorin.test/a.json',
      },
    ],
    [
      'empty values count as unset',
      {
        VITE_PLATFORM_DOMAIN: ' ',
        VITE_DESKTOP_VERSION_URL: '',
        VITE_DESKTOP_VERSION_LINUX_URL: '',
        VITE_APP_VERSION_URL: '',
      },
      {
        platformDomain: 'quorin.cn',
        desktopVersionUrls: versionFiles('https://quorin.cn'),
        appVersionUrl: 'https://quorin.cn/app-version.json',
      },
    ],
  ])('%s', (_name, env, expected) => {
    expect(resolveSettings(env)).toEqual(expected)
  })
})
