// Usage analytics: the page reports its start once, before the root mounts.
// The analytics client is not wired in yet; this is where it is initialised.
// Whatever happens here must never stop the interface from starting.
export function reportLaunch(): void {}
