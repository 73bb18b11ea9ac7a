import { createRouter, createWebHistory } from 'vue-router'

// Routes whose meta.layout is "shell" render inside the workspace frame
// (AppShell); all others render plain.
export const kShellLayout = 'shell'
export const kHomePath = '/home'

export const routes = [
  { path: '/', redirect: kHomePath },
  {
    path: kHomePath,
    name: 'home',
    component: () => import('../views/HomeView.vue'),
    meta: { layout: kShellLayout },
  },
]

export function createAppRouter(history = createWebHistory('/')) {
  return createRouter({ history, routes })
}
