import { canInvokeShell, shellBridge } from './desktopShell'

export const kNotifyCommand = 'desktop_notify'
export const kDefaultNotificationTitle = '新通知'
export const kDefaultNotificationBody = '点击查看详情'
export const kDefaultNotificationLink = '/notifications'
export const kNotificationBodyLimit = 180

// Only used to resolve relative links; never requested.
const kInAppBase = 'http://in-app.invalid'

function text(value) {
  return value == null ? '' : String(value).trim()
}

// Cut by code points so that a character outside the BMP is never split.
function limitText(value, limit) {
  const characters = Array.from(value)
  return characters.length > limit ? characters.slice(0, limit).join('') : value
}

function pageOrigin() {
  const origin = typeof window !== 'undefined' ? window.location?.origin : ''
  return origin && origin !== 'null' ? origin : ''
}

// A notification link becomes an in-app path beginning with "/": relative
// links are taken from the root, links to this page's own origin keep their
// path, query and fragment, and anything pointing elsewhere falls back to the
// notification centre so that a toast click never leaves the application.
export function toInAppLink(link) {
  const raw = text(link)
  if (raw === '') return kDefaultNotificationLink
  let url
  try {
    url = new URL(raw, kInAppBase)
  } catch {
    return kDefaultNotificationLink
  }
  const sameApp = url.origin === kInAppBase || (pageOrigin() !== '' && url.origin === pageOrigin())
  if (!sameApp) return kDefaultNotificationLink
  return `${url.pathname}${url.search}${url.hash}`
}

export function desktopNotificationArgs({ title, body, link } = {}) {
  return {
    title: text(title) || kDefaultNotificationTitle,
    body: limitText(text(body) || kDefaultNotificationBody, kNotificationBodyLimit),
    link: toInAppLink(link),
  }
}

// Shows a desktop toast through the shell. Resolves true once the shell has
// taken it and false on any refusal, so the caller can announce it again later.
export async function notifyDesktop(notification = {}) {
  if (!canInvokeShell()) return false
  try {
    await shellBridge().invoke(kNotifyCommand, desktopNotificationArgs(notification))
    return true
  } catch {
    return false
  }
}
