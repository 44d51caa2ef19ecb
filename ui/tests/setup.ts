import '@testing-library/jest-dom/vitest';
import '@testing-library/svelte/vitest';
import { vi } from 'vitest';
import './dom-fakes';

// The hosted sign-in client never reaches the network in tests.
vi.mock('firebase/auth', () => import('./account/firebase-auth-fake'));
