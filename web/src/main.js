import { createApp } from 'vue'
import App from './App.vue'
import { createAppRouter } from './router'
import { applyStoredSkin } from './stores/skin'
import './styles/main.css'

const kServiceWorkerPath = '/sw.js'

function registerServiceWorker() {
  if (!('serviceWorker' in navigator)) return
  // Pages from schemes without service workers refuse this; nothing depends on it.
  navigator.serviceWorker.register(kServiceWorkerPath).catch(() => {})
}

applyStoredSkin()
const router = createAppRouter()
const app = createApp(App)
app.use(router)
router.isReady().then(() => app.mount('#app'))
registerServiceWorker()
