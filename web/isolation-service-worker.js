// Adds the cross-origin isolation headers, which WebAssembly threads need,
// to this site's own responses, for hosts that cannot send headers of their
// own (a project's pages, a bucket, a CDN). The page installs it only when
// it finds itself not isolated, and reloads once to come back under it.
// Responses that already carry the headers pass unchanged; other sites'
// responses are left to the browser.
'use strict';

self.addEventListener('install', () => self.skipWaiting());
self.addEventListener('activate', (event) => event.waitUntil(self.clients.claim()));

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (new URL(request.url).origin !== self.location.origin) return;
  // A request the browser may only answer from its cache stays its own.
  if (request.cache === 'only-if-cached' && request.mode !== 'same-origin') return;
  event.respondWith(isolated(request));
});

async function isolated(request) {
  const response = await fetch(request);
  if (response.type !== 'basic' || response.headers.has('Cross-Origin-Embedder-Policy')) {
    return response;
  }
  const headers = new Headers(response.headers);
  headers.set('Cross-Origin-Opener-Policy', 'same-origin');
  headers.set('Cross-Origin-Embedder-Policy', 'require-corp');
  headers.set('Cross-Origin-Resource-Policy', 'same-origin');
  // Lets the page say where its isolation came from.
  headers.set('Kestonia-Isolation', 'service-worker');
  return new Response(response.body, {
    status: response.status,
    statusText: response.statusText,
    headers,
  });
}
