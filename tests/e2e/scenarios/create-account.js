// Creates an account on the run's own local sign-in service (lib/nested.js) and prints
// {"created": EMAIL}; the service writes its accounts out when this ends.
import { createAccount, freshCredentials } from '../lib/account.js';

const user = freshCredentials();
await createAccount(user);
console.log(JSON.stringify({ created: user.email }));
