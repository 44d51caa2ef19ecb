// The local sign-in service that scripts/run-e2e starts for the whole run, and the helper that
// brings a test to the editor as a freshly signed-in user. The tests reach the service itself,
// its administration too, through its door (QS_AUTH_EMULATOR_SOCKET, a socket file of the run):
// the loopback port the program calls is a relay that serves the program's page alone.
import { randomUUID } from 'node:crypto';
import http from 'node:http';
import { startApp } from './app.js';
import { byTestId, press, type } from './page.js';

export const emulatorOrigin = process.env.QS_AUTH_EMULATOR ?? '';
export const emulatorProject = process.env.QS_AUTH_EMULATOR_PROJECT ?? 'demo-quelvari-studio';
/** The service's door: a Unix socket file only this user may reach. */
export const emulatorSocket = process.env.QS_AUTH_EMULATOR_SOCKET ?? '';
/** The relay's log of refused connections and requests. */
export const relayLog = process.env.QS_AUTH_RELAY_LOG ?? '';

/** Why sign-in tests cannot run, or false when they can (for `test(..., { skip })`). */
export const noSignInService =
  emulatorOrigin === '' ? 'this build signs in against a hosted project, not the local sign-in service' : false;

/** Calls the service through its door: {status, body} (the body parsed when it is JSON). */
export function callService(method, path, { body, headers = {} } = {}) {
  return new Promise((resolve, reject) => {
    const request = http.request(
      // A connection of its own each time: the service closes idle ones.
      { socketPath: emulatorSocket, agent: false, method, path, headers: { 'content-type': 'application/json', ...headers } },
      (response) => {
        let text = '';
        response.setEncoding('utf8');
        response.on('data', (chunk) => (text += chunk));
        response.on('end', () => {
          let parsed = text;
          try {
            parsed = JSON.parse(text);
          } catch {
            // not JSON
          }
          resolve({ status: response.statusCode, body: parsed });
        });
      },
    );
    request.on('error', reject);
    request.end(body === undefined ? undefined : JSON.stringify(body));
  });
}

async function call(method, path, body) {
  const answer = await callService(method, path, { body });
  if (answer.status < 200 || answer.status > 299) throw new Error(`${method} ${path}: ${answer.status} ${JSON.stringify(answer.body)}`);
  return answer.body;
}

/** An e-mail address and password no account has yet. */
export function freshCredentials() {
  return { email: `user-${randomUUID()}@example.com`, password: 'correct-horse-1' };
}

/** Creates an account on the service directly (not through the page). */
export async function createAccount({ email, password }) {
  return call('POST', '/identitytoolkit.googleapis.com/v1/accounts:signUp?key=local', {
    email,
    password,
    returnSecureToken: true,
  });
}

/** The e-mails the service would have sent: [{email, requestType, oobLink}]. */
export async function sentMails() {
  return (await call('GET', `/emulator/v1/projects/${emulatorProject}/oobCodes`)).oobCodes ?? [];
}

/** Fills the e-mail form from the choice page and presses its sign-in button. */
export async function submitEmailSignIn(driver, { email, password }) {
  await press(driver, await byTestId(driver, 'choice-email'));
  await type(driver, await byTestId(driver, 'email-input'), email);
  await type(driver, await byTestId(driver, 'password-input'), password);
  await press(driver, await byTestId(driver, 'sign-in'));
}

/** Signs in on the e-mail form from the choice page; the editor shows when it returns. */
export async function signInOnPage(app, credentials) {
  await submitEmailSignIn(app.driver, credentials);
  await byTestId(app.driver, 'editor-page');
}

/**
 * Signs a fresh user in through the login page of a running program (`app` of startApp) and
 * waits for the editor. Gives the user's credentials.
 */
export async function signIn(app) {
  const credentials = freshCredentials();
  await createAccount(credentials);
  await signInOnPage(app, credentials);
  return credentials;
}

/** Starts the program (options of startApp) and signs a fresh user in: the editor shows. */
export async function startSignedIn(options) {
  const app = await startApp(options);
  try {
    app.user = await signIn(app);
  } catch (error) {
    await app.stop();
    throw error;
  }
  return app;
}
