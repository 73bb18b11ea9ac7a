import { flushPromises, mount } from '@vue/test-utils'
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest'
import AppUpdateNotice from '../../src/components/AppUpdateNotice.vue'
import { installFakeShellBridge, jsonFetch, removeFakeShellBridge } from '../helpers/fakeShellBridge'

const kCheckDelayMs = 2400
const kNow = new Date('2025-03-01T08:00:00Z')
const offer57 = { versionCode: 57, versionName: '2.3.0', url: 'https://quorin.cn/app/quorin-2.3.0.apk', notes: '' }

let wrapper = null

function fakeNative(members = {}) {
  const native = {
    getVersionCode: vi.fn(() => 56),
    supportsProgress: vi.fn(() => true),
    downloadAndInstall: vi.fn(),
    openUrl: vi.fn(),
    ...members,
  }
  for (const [name, value] of Object.entries(native)) if (value === undefined) delete native[name]
  window.QuorinNative = native
  return native
}

async function mountNotice({ fetchMock = jsonFetch(offer57) } = {}) {
  vi.stubGlobal('fetch', fetchMock)
  wrapper = mount(AppUpdateNotice, { attachTo: document.body })
  await vi.advanceTimersByTimeAsync(kCheckDelayMs)
  await flushPromises()
  return { fetchMock }
}

function remount(options) {
  wrapper.unmount()
  return mountNotice(options)
}

function sendProgress(detail) {
  window.dispatchEvent(new CustomEvent('quorin:update-progress', { detail }))
  return flushPromises()
}

const $ = (selector) => document.body.querySelector(selector)
const mask = () => $('.app-update-mask')
const text = (selector) => $(selector)?.textContent.trim()
const primary = () => $('[data-action="update"]')
const later = () => $('[data-action="later"]')
async function click(element) {
  element.click()
  await flushPromises()
}

describe('AppUpdateNotice', () => {
  beforeAll(() => mount({ render: () => null }).unmount())

  beforeEach(() => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'Date'] })
    vi.setSystemTime(kNow)
    window.localStorage.clear()
  })

  afterEach(() => {
    wrapper?.unmount()
    wrapper = null
    delete window.QuorinNative
    removeFakeShellBridge()
    vi.useRealTimers()
  })

  describe('the check', () => {
    it.each([
      ['a plain browser', () => {}],
      ['the desktop shell', () => installFakeShellBridge({ desktop_version: '1.1.5' })],
      ['a native shell without getVersionCode', () => fakeNative({ getVersionCode: undefined })],
      ['version code 0', () => fakeNative({ getVersionCode: () => 0 })],
      ['a version code that is not a number', () => fakeNative({ getVersionCode: () => 'unknown' })],
      ['no version code', () => fakeNative({ getVersionCode: () => null })],
    ])('makes no request in %s', async (_name, arrange) => {
      arrange()
      const { fetchMock } = await mountNotice()
      expect(fetchMock).not.toHaveBeenCalled()
      expect(mask()).toBeNull()
    })

    it('reads the version file uncached 2400 ms after mounting, once', async () => {
      fakeNative()
      const fetchMock = jsonFetch(offer57)
      vi.stubGlobal('fetch', fetchMock)
      wrapper = mount(AppUpdateNotice, { attachTo: document.body })
      await vi.advanceTimersByTimeAsync(kCheckDelayMs - 1)
      expect(fetchMock).not.toHaveBeenCalled()
      await vi.advanceTimersByTimeAsync(1)
      await flushPromises()
      expect(fetchMock).toHaveBeenCalledTimes(1)
      const [address, init] = fetchMock.mock.calls[0]
      const url = new URL(address)
      expect(`${url.origin}${url.pathname}`).toBe('https://quorin.cn/app-version.json')
      expect(url.searchParams.get('ts')).toBe(String(kNow.getTime() + kCheckDelayMs))
      expect(init).toEqual({ cache: 'no-store' })
      await vi.advanceTimersByTimeAsync(60_000)
      expect(fetchMock).toHaveBeenCalledTimes(1)
    })

    it.each([
      ['an equal code', () => 57, jsonFetch(offer57), false],
      ['a greater code', () => 56, jsonFetch(offer57), true],
      ['codes as numeric text', () => '56', jsonFetch({ ...offer57, versionCode: '57' }), true],
      ['no offered code', () => 56, jsonFetch({ ...offer57, versionCode: undefined }), false],
      ['offered code 0', () => 56, jsonFetch({ ...offer57, versionCode: 0 }), false],
      ['an unsuccessful status', () => 56, jsonFetch(offer57, { status: 503 }), false],
      ['a body that is not JSON', () => 56, jsonFetch(() => { throw new SyntaxError('bad') }), false],
      ['a network failure', () => 56, vi.fn(async () => { throw new TypeError('Failed to fetch') }), false],
    ])('%s: card shown is %s', async (_name, installed, fetchMock, shown) => {
      fakeNative({ getVersionCode: installed })
      await mountNotice({ fetchMock })
      expect(mask() !== null).toBe(shown)
    })
  })

  describe('the card', () => {
    it('is a direct child of the page body with the offer and its texts', async () => {
      fakeNative()
      await mountNotice()
      expect(mask().parentElement).toBe(document.body)
      expect(text('.app-update-kicker')).toBe('NEW VERSION')
      expect(text('.app-update-heading')).toBe('发现新版本 2.3.0')
      expect(text('.app-update-notes')).toBe('本次更新包含体验优化和问题修复。')
      expect($('.app-update-progress')).toBeNull()
      expect(later().textContent.trim()).toBe('稍后')
      expect(primary().textContent.trim()).toBe('立即更新')
      expect(primary().disabled).toBe(false)
      expect(text('.app-update-footnote')).toBe('下载后按系统提示完成安装，数据不会丢失。')
    })

    it.each([
      ['稍后', () => later()],
      ['a mask click', () => mask()],
    ])('declining with %s is remembered for that version only', async (_name, target) => {
      fakeNative()
      await mountNotice()
      await click(target())
      expect(mask()).toBeNull()
      expect(window.localStorage.getItem('app.update.dismissed.57')).toBe('1')

      await remount()
      expect(mask()).toBeNull()

      await remount({ fetchMock: jsonFetch({ ...offer57, versionCode: 58, versionName: '2.4.0' }) })
      expect(text('.app-update-heading')).toBe('发现新版本 2.4.0')
    })

    it('shows the offer when storage cannot be read and hides it when storage cannot be written', async () => {
      vi.spyOn(Storage.prototype, 'getItem').mockImplementation(() => {
        throw new DOMException('denied', 'SecurityError')
      })
      vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
        throw new DOMException('full', 'QuotaExceededError')
      })
      fakeNative()
      await mountNotice()
      expect(mask()).not.toBeNull()
      await click(later())
      expect(mask()).toBeNull()
    })

    it('ignores clicks inside the card', async () => {
      fakeNative()
      await mountNotice()
      await click($('.app-update-card'))
      expect(mask()).not.toBeNull()
    })
  })

  describe('an update with progress reporting', () => {
    async function startWithProgress() {
      const native = fakeNative()
      await mountNotice()
      await click(primary())
      return native
    }

    it('hands the address to the native shell and shows its progress', async () => {
      const native = await startWithProgress()
      expect(native.downloadAndInstall).toHaveBeenCalledWith(offer57.url)
      expect(native.openUrl).not.toHaveBeenCalled()
      expect(primary().textContent.trim()).toBe('下载中 0%')
      expect(primary().disabled).toBe(true)
      expect(text('.app-update-footnote')).toBe('下载完成后会自动打开安装界面。')

      await sendProgress({ progress: 50, downloaded: 1572864, total: 3145728, status: 'downloading' })
      expect(text('.app-update-progress-text')).toBe('正在下载更新包…')
      expect(text('.app-update-percent')).toBe('50%')
      expect(text('.app-update-size')).toBe('1.5 MB / 3.0 MB')
      expect($('.app-update-bar').style.width).toBe('50%')

      await sendProgress({ progress: 99, downloaded: 3145728, total: 3145728, status: 'installing' })
      expect(text('.app-update-progress-text')).toBe('下载完成，正在打开安装界面…')
      expect($('.app-update-bar').style.width).toBe('100%')
      expect(primary().textContent.trim()).toBe('正在安装…')
      expect(primary().disabled).toBe(true)
      expect(text('.app-update-footnote')).toBe('下载后按系统提示完成安装，数据不会丢失。')
    })

    it.each([
      [130, '100%'],
      [-5, '0%'],
      [42.5, '42.5%'],
      ['61', '61%'],
      ['abc', '0%'],
      [undefined, '0%'],
    ])('progress %j shows %s', async (progress, shown) => {
      await startWithProgress()
      await sendProgress({ progress, status: 'downloading' })
      expect(text('.app-update-percent')).toBe(shown)
      expect($('.app-update-bar').style.width).toBe(shown)
    })

    it.each([
      ['no total', { progress: 10, downloaded: 100 }, false],
      ['a total that is not a number', { progress: 10, downloaded: 100, total: 'many' }, false],
      ['a total', { progress: 10, downloaded: 100, total: 1000 }, true],
    ])('sizes with %s shown: %s', async (_name, detail, shown) => {
      await startWithProgress()
      await sendProgress(detail)
      expect($('.app-update-size') !== null).toBe(shown)
    })

    it('a failure offers a retry that starts again from 0 %', async () => {
      const native = await startWithProgress()
      await sendProgress({ progress: 70, downloaded: 700, total: 1000, status: 'downloading' })
      await sendProgress({ progress: 70, downloaded: 700, total: 1000, status: 'failed' })
      expect(text('.app-update-progress-text')).toBe('下载失败，请重试')
      expect($('.app-update-bar').classList.contains('app-update-bar--failed')).toBe(true)
      expect($('.app-update-size')).toBeNull()
      expect(primary().textContent.trim()).toBe('重新更新')
      expect(primary().disabled).toBe(false)
      expect(text('.app-update-footnote')).toBe('请检查网络后重新下载。')

      await click(primary())
      expect(native.supportsProgress).toHaveBeenCalledTimes(2)
      expect(native.downloadAndInstall).toHaveBeenCalledTimes(2)
      expect($('.app-update-bar').style.width).toBe('0%')
      expect(primary().textContent.trim()).toBe('下载中 0%')
    })

    it('an unknown status changes only the figures', async () => {
      await startWithProgress()
      await sendProgress({ progress: 20, status: 'paused' })
      expect(text('.app-update-percent')).toBe('20%')
      expect(primary().textContent.trim()).toBe('下载中 20%')
    })

    it('ignores events without a detail', async () => {
      await startWithProgress()
      await sendProgress({ progress: 30, status: 'downloading' })
      window.dispatchEvent(new Event('quorin:update-progress'))
      await flushPromises()
      expect(text('.app-update-percent')).toBe('30%')
    })
  })

  describe('before and without progress reporting', () => {
    it('ignores progress before the first start', async () => {
      fakeNative()
      await mountNotice()
      await sendProgress({ progress: 50, status: 'downloading' })
      expect($('.app-update-progress')).toBeNull()
      expect(primary().textContent.trim()).toBe('立即更新')
    })

    it.each([
      ['downloadAndInstall', {}, 'downloadAndInstall'],
      ['openUrl without downloadAndInstall', { downloadAndInstall: undefined }, 'openUrl'],
      ['a new browsing context without either', { downloadAndInstall: undefined, openUrl: undefined }, 'window.open'],
    ])('hands over to %s and then waits blind', async (_name, members, expected) => {
      const open = vi.spyOn(window, 'open').mockReturnValue(null)
      const native = fakeNative({ supportsProgress: undefined, ...members })
      await mountNotice()
      await click(primary())

      if (expected === 'window.open') expect(open).toHaveBeenCalledWith(offer57.url, '_blank', 'noopener')
      else expect(native[expected]).toHaveBeenCalledWith(offer57.url)
      expect(primary().textContent.trim()).toBe('已开始下载')
      expect(primary().disabled).toBe(true)
      expect(text('.app-update-footnote')).toBe('下载完成后会自动打开安装界面，请按系统提示安装。')
      expect($('.app-update-progress')).toBeNull()

      await sendProgress({ progress: 80, status: 'downloading' })
      expect($('.app-update-progress')).toBeNull()
      await click(primary())
      expect(native.downloadAndInstall ?? native.openUrl ?? open).toHaveBeenCalledTimes(1)
    })

    it('treats a false supportsProgress like a missing one', async () => {
      fakeNative({ supportsProgress: () => false })
      await mountNotice()
      await click(primary())
      expect(primary().textContent.trim()).toBe('已开始下载')
    })
  })

  it('stops listening when removed', async () => {
    const add = vi.spyOn(window, 'addEventListener')
    const remove = vi.spyOn(window, 'removeEventListener')
    fakeNative()
    await mountNotice()
    const [, handler] = add.mock.calls.find(([name]) => name === 'quorin:update-progress')
    wrapper.unmount()
    wrapper = null
    expect(remove).toHaveBeenCalledWith('quorin:update-progress', handler)
  })
})
