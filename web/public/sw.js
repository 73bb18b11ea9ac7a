// Service worker of the web client. It deliberately caches nothing: every
// request goes to the network, so a deployment is live on the next load.
// It only takes control at once so that an older worker never lingers.

self.addEventListener('install', () => {
  self.skipWaiting()
})

self.addEventListener('activate', (event) => {
  event.waitUntil(self.clients.claim())
})
